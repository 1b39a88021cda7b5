// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The edges of CryptHash's argument space in every library: each digest
// length over a wide range, an empty message behind a pointer that must not
// be read, and message lengths no buffer can hold.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "guarded.h"
#include "libraries.h"

using namespace quilo_test;

namespace {

class ArgumentSpace : public ::testing::TestWithParam<LibraryInfo> {};

bool accepted(int64_t hashbitlen) {
    return hashbitlen == 512 || hashbitlen == 768 || hashbitlen == 1024;
}

TEST_P(ArgumentSpace, OnlyThreeDigestLengthsAreAccepted) {
    LoadedLibrary lib(GetParam());
    LoadedLibrary ref(library_named("ref"));
    std::vector<int64_t> lengths;
    for (int64_t h = -4096; h <= 4096; ++h) {
        lengths.push_back(h);
    }
    // Values that equal an accepted length in their low 16 or 31 bits, and the ends of the type.
    for (int32_t h : {512 + 65536, 768 + 65536, 1024 - 65536, INT32_MIN + 512, INT32_MIN + 768,
                      INT32_MIN + 1024, INT32_MIN, INT32_MAX}) {
        lengths.push_back(h);
    }

    GuardedBuffer nothing(0);  // the first byte of a PROT_NONE page
    const uint8_t message[3] = {0x01, 0x80, 0xFF};
    struct Message {
        const uint8_t *data;
        uint64_t databitlen;
    } const messages[] = {{message, 23}, {nothing.data(), 0}, {nullptr, 0}};

    for (int64_t h : lengths) {
        const int32_t hashbitlen = static_cast<int32_t>(h);
        for (const Message &m : messages) {
            std::vector<uint8_t> digest(160, 0xC3);
            const int32_t rc = lib.crypt_hash()(hashbitlen, m.data, m.databitlen, digest.data());
            if (!accepted(h)) {
                ASSERT_EQ(rc, GetParam().length_code) << "hashbitlen " << hashbitlen;
                ASSERT_EQ(digest, std::vector<uint8_t>(160, 0xC3)) << "hashbitlen " << hashbitlen;
                continue;
            }
            std::vector<uint8_t> want(160, 0xC3);
            ASSERT_EQ(rc, 0) << "hashbitlen " << hashbitlen;
            ASSERT_EQ(ref.crypt_hash()(hashbitlen, m.data, m.databitlen, want.data()), 0);
            EXPECT_EQ(digest, want) << "hashbitlen " << hashbitlen << ", " << m.databitlen << " bits";
        }
    }
}

TEST_P(ArgumentSpace, ArgumentErrorsComeBeforeAnyReadOfAHugeMessage) {
    // The message is three bytes before a PROT_NONE page: a library that
    // looked at the length before the other arguments would fault.
    LoadedLibrary lib(GetParam());
    GuardedBuffer message(3);
    for (uint64_t len : {uint64_t{1} << 40, uint64_t{1} << 63, UINT64_MAX - 1536, UINT64_MAX}) {
        std::vector<uint8_t> digest(128, 0xC3);
        EXPECT_EQ(lib.crypt_hash()(1000, message.data(), len, digest.data()), GetParam().length_code);
        EXPECT_EQ(lib.crypt_hash()(768, nullptr, len, digest.data()), GetParam().null_code);
        EXPECT_EQ(lib.crypt_hash()(768, message.data(), len, nullptr), GetParam().null_code);
        EXPECT_EQ(digest, std::vector<uint8_t>(128, 0xC3)) << len << " bits";
    }
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, ArgumentSpace, ::testing::ValuesIn(built_libraries()),
                         [](const auto &info) { return info.param.name; });

TEST(RefHugeLengths, NoPaddedCopyMeansMinusThreeAndNoRead) {
    // Lengths on both sides of the check that keeps the padded length from
    // wrapping, and lengths whose padded copy exceeds any address space: all
    // fail with -3 before reading the guarded message or writing the digest.
    LoadedLibrary ref(library_named("ref"));
    GuardedBuffer message(3);
    for (const Variant &v : kVariants) {
        const uint64_t rate = v.rate_bits;
        for (uint64_t len : {UINT64_MAX - rate - 2, UINT64_MAX - rate - 1, UINT64_MAX - rate,
                             uint64_t{1} << 50, uint64_t{1} << 63, (uint64_t{1} << 63) + rate - 2}) {
            std::vector<uint8_t> digest(v.hashbitlen / 8, 0xC3);
            EXPECT_EQ(ref.crypt_hash()(v.hashbitlen, message.data(), len, digest.data()), -3)
                << "Quilo-" << v.hashbitlen << ", " << len << " bits";
            EXPECT_EQ(digest, std::vector<uint8_t>(v.hashbitlen / 8, 0xC3));
        }
    }
}

}  // namespace
