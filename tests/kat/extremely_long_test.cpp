// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The extremely long known answers, past 2^32 bits: each file's digest is
// computed again by streaming through libquilo, and once more by one
// CryptHash call of the fast library over the whole gigabyte in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "kat.h"
#include "libraries.h"
#include "quilo_hasher.h"

using namespace quilo_test;

namespace {

// Fields stay empty, and repeat 0, when the file lacks their line.
struct LongKat {
    uint64_t repeat = 0;
    std::string text;
    std::vector<uint8_t> digest;
};

// A line counts when it starts with the key (rfind at position 0), and a later line of the same
// key replaces an earlier one. An unopened file records a failure and returns empty fields, which
// the caller's checks then stop on.
LongKat read_long_kat(const std::string &path) {
    LongKat kat;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Repeat = ", 0) == 0) {
            kat.repeat = std::stoull(line.substr(9));
        } else if (line.rfind("Text = ", 0) == 0) {
            kat.text = line.substr(7);
        } else if (line.rfind("MD = ", 0) == 0) {
            kat.digest = from_hex(line.substr(5));
        }
    }
    return kat;
}

class ExtremelyLong : public ::testing::TestWithParam<int32_t> {};

TEST_P(ExtremelyLong, StreamedAndOneCallDigestsMatchTheFile) {
    const int32_t bits = GetParam();
    const LongKat kat = read_long_kat(std::string(QUILO_KAT_DIR) + "/ExtremelyLongMsgKAT_" +
                                      std::to_string(bits) + ".txt");
    // 64 bytes repeated 2^24 times is 2^30 bytes, 2^33 bits.
    ASSERT_EQ(kat.text.size(), 64u);
    ASSERT_EQ(kat.repeat, uint64_t{1} << 24);
    ASSERT_EQ(kat.digest.size(), static_cast<size_t>(bits / 8));

    quilo_hasher h;
    std::vector<uint8_t> streamed(bits / 8);
    ASSERT_EQ(quilo_hasher_init(&h, bits), QUILO_OK);
    // The updates' return values are not checked; only the final digest is compared.
    for (uint64_t i = 0; i < kat.repeat; ++i) {
        quilo_hasher_update(&h, kat.text.data(), kat.text.size());
    }
    ASSERT_EQ(quilo_hasher_final(&h, streamed.data()), QUILO_OK);
    EXPECT_EQ(streamed, kat.digest) << "libquilo, engine " << quilo_engine();

    // The whole 1 GiB message, built by tiling the text.
    std::vector<uint8_t> whole(kat.repeat * kat.text.size());
    for (size_t at = 0; at < whole.size(); at += kat.text.size()) {
        memcpy(whole.data() + at, kat.text.data(), kat.text.size());
    }
    LoadedLibrary fast(library_named("fast"));
    std::vector<uint8_t> one_call(bits / 8);
    // The bit count, 2^33, is formed in 64 bits, as it does not fit in 32.
    ASSERT_EQ(fast.crypt_hash()(bits, whole.data(), 8 * uint64_t{whole.size()}, one_call.data()), 0);
    EXPECT_EQ(one_call, kat.digest) << "quilo_fast CryptHash over 2^33 bits";
}

// One instance per digest length, each reading its own file.
INSTANTIATE_TEST_SUITE_P(DigestLengths, ExtremelyLong, ::testing::Values(512, 768, 1024));

}  // namespace
