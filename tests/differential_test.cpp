// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The vector libraries against the reference: the same digest bytes for
// every bit length up to three blocks and more, whatever the fill, the junk
// beyond the length, or the alignment of the message and digest pointers.
#include <gtest/gtest.h>

#include <vector>

#include "kat.h"
#include "libraries.h"
#include "pattern.h"

using namespace quilo_test;

namespace {

std::vector<LibraryInfo> vector_libraries() {
    std::vector<LibraryInfo> out;
    for (const LibraryInfo &info : built_libraries()) {
        if (info.vector_engine) {
            out.push_back(info);
        }
    }
    return out;
}

class MatchesReference : public ::testing::TestWithParam<LibraryInfo> {};

TEST_P(MatchesReference, EveryBitLengthEveryFill) {
    LoadedLibrary ref(library_named("ref"));
    LoadedLibrary lib(GetParam());
    for (const Variant &v : kVariants) {
        const uint64_t max_bits = 3 * v.rate_bits + 72;
        for (Fill fill : {Fill::Random, Fill::Zeros, Fill::Ones}) {
            const std::vector<uint8_t> bytes = make_bytes(max_bits / 8 + 1, fill, v.hashbitlen);
            std::vector<uint8_t> clean(bytes.size() + 64);
            std::vector<uint8_t> dirty(bytes.size() + 64);
            std::vector<uint8_t> want(v.hashbitlen / 8);
            std::vector<uint8_t> got_area(v.hashbitlen / 8 + 64);
            for (uint64_t len = 0; len <= max_bits; ++len) {
                const size_t nbytes = static_cast<size_t>((len + 7) / 8);
                // The reference sees the message with zeros beyond its length;
                // the library sees junk there and, at a shifting offset, an
                // unaligned message and digest.
                std::fill(clean.begin(), clean.end(), 0);
                std::copy(bytes.begin(), bytes.begin() + nbytes, clean.begin());
                if (len % 8 != 0) {
                    clean[nbytes - 1] &= static_cast<uint8_t>(0xFF00u >> (len % 8));
                }
                const size_t msg_off = static_cast<size_t>(len % 31);
                const size_t dig_off = static_cast<size_t>(len % 17);
                std::fill(dirty.begin(), dirty.end(), 0x3C);
                std::copy(bytes.begin(), bytes.begin() + nbytes, dirty.begin() + msg_off);
                std::vector<uint8_t> tail(dirty.begin() + msg_off, dirty.end());
                add_junk_after(tail, len, len);
                std::copy(tail.begin(), tail.end(), dirty.begin() + msg_off);
                std::fill(got_area.begin(), got_area.end(), 0xA5);

                ASSERT_EQ(ref.crypt_hash()(v.hashbitlen, clean.data(), len, want.data()), 0);
                ASSERT_EQ(lib.crypt_hash()(v.hashbitlen, dirty.data() + msg_off, len,
                                           got_area.data() + dig_off),
                          0);
                const uint8_t *got = got_area.data() + dig_off;
                ASSERT_EQ(to_hex(got, want.size()), to_hex(want.data(), want.size()))
                    << "Quilo-" << v.hashbitlen << ", " << len << " bits, " << fill_name(fill);
                for (size_t i = 0; i < got_area.size(); ++i) {
                    if (i < dig_off || i >= dig_off + want.size()) {
                        ASSERT_EQ(got_area[i], 0xA5) << "byte outside the digest written, "
                                                     << len << " bits";
                    }
                }
            }
        }
    }
}

TEST_P(MatchesReference, LongMessages) {
    LoadedLibrary ref(library_named("ref"));
    LoadedLibrary lib(GetParam());
    const std::vector<uint8_t> bytes = make_bytes(1 << 16, Fill::Random, 99);
    for (const Variant &v : kVariants) {
        for (uint64_t len : {uint64_t{1} << 19, (uint64_t{1} << 19) - 1, uint64_t{100003}}) {
            std::vector<uint8_t> want(v.hashbitlen / 8), got(v.hashbitlen / 8);
            std::vector<uint8_t> clean(bytes);
            if (len % 8 != 0) {
                clean[len / 8] &= static_cast<uint8_t>(0xFF00u >> (len % 8));
            }
            ASSERT_EQ(ref.crypt_hash()(v.hashbitlen, clean.data(), len, want.data()), 0);
            ASSERT_EQ(lib.crypt_hash()(v.hashbitlen, bytes.data(), len, got.data()), 0);
            EXPECT_EQ(got, want) << "Quilo-" << v.hashbitlen << ", " << len << " bits";
        }
    }
}

// A build of the reference alone has no vector library to compare.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MatchesReference);

INSTANTIATE_TEST_SUITE_P(VectorLibraries, MatchesReference, ::testing::ValuesIn(vector_libraries()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
