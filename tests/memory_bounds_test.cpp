// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// No library reads a byte past the message or writes a byte past the digest:
// both sit right against an inaccessible page, so any stray access faults.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "guarded.h"
#include "libraries.h"
#include "pattern.h"

using namespace quilo_test;

namespace {

class MemoryBounds : public ::testing::TestWithParam<LibraryInfo> {};

TEST_P(MemoryBounds, MessageAndDigestEndAtAGuardPage) {
    LoadedLibrary lib(GetParam());
    for (const Variant &v : kVariants) {
        const uint64_t rate = v.rate_bits;
        std::vector<uint64_t> lengths;
        for (uint64_t len = 0; len <= rate + 80; ++len) {
            lengths.push_back(len);
        }
        for (uint64_t len : {2 * rate - 2, 2 * rate - 1, 2 * rate, 2 * rate + 1, 3 * rate - 1}) {
            lengths.push_back(len);
        }
        const std::vector<uint8_t> bytes = make_bytes(3 * rate / 8 + 1, Fill::Random, 5);
        for (uint64_t len : lengths) {
            const size_t nbytes = static_cast<size_t>((len + 7) / 8);
            GuardedBuffer msg(nbytes);
            std::memcpy(msg.data(), bytes.data(), nbytes);
            GuardedBuffer digest(static_cast<size_t>(v.hashbitlen / 8));
            ASSERT_EQ(lib.crypt_hash()(v.hashbitlen, msg.data(), len, digest.data()), 0)
                << "Quilo-" << v.hashbitlen << ", " << len << " bits";
        }
    }
}

TEST_P(MemoryBounds, EmptyMessageIsNeverRead) {
    LoadedLibrary lib(GetParam());
    GuardedBuffer nothing(0);  // its pointer is the first byte of a PROT_NONE page
    for (const Variant &v : kVariants) {
        std::vector<uint8_t> with_pointer(v.hashbitlen / 8), with_null(v.hashbitlen / 8);
        ASSERT_EQ(lib.crypt_hash()(v.hashbitlen, nothing.data(), 0, with_pointer.data()), 0);
        ASSERT_EQ(lib.crypt_hash()(v.hashbitlen, nullptr, 0, with_null.data()), 0);
        EXPECT_EQ(with_pointer, with_null);
    }
}

TEST_P(MemoryBounds, JunkBeyondTheLengthIsIgnored) {
    LoadedLibrary lib(GetParam());
    // 13 bits given as CA F0 and as CA F7, then longer messages whose last
    // byte and the bytes after it carry junk.
    for (const Variant &v : kVariants) {
        const uint8_t a[2] = {0xCA, 0xF0}, b[2] = {0xCA, 0xF7};
        std::vector<uint8_t> da(v.hashbitlen / 8), db(v.hashbitlen / 8);
        ASSERT_EQ(lib.crypt_hash()(v.hashbitlen, a, 13, da.data()), 0);
        ASSERT_EQ(lib.crypt_hash()(v.hashbitlen, b, 13, db.data()), 0);
        EXPECT_EQ(da, db) << "Quilo-" << v.hashbitlen;
        for (uint64_t len : {v.rate_bits - 1, v.rate_bits + 3, 2 * v.rate_bits - 9}) {
            std::vector<uint8_t> clean = make_bytes(len / 8 + 8, Fill::Random, len);
            if (len % 8 != 0) {
                clean[len / 8] &= static_cast<uint8_t>(0xFF00u >> (len % 8));
            }
            std::fill(clean.begin() + static_cast<long>((len + 7) / 8), clean.end(), 0);
            std::vector<uint8_t> dirty(clean);
            add_junk_after(dirty, len, 3);
            ASSERT_NE(clean, dirty);
            ASSERT_EQ(lib.crypt_hash()(v.hashbitlen, clean.data(), len, da.data()), 0);
            ASSERT_EQ(lib.crypt_hash()(v.hashbitlen, dirty.data(), len, db.data()), 0);
            EXPECT_EQ(da, db) << "Quilo-" << v.hashbitlen << ", " << len << " bits";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, MemoryBounds, ::testing::ValuesIn(built_libraries()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
