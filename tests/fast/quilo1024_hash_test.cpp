// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// quilo1024_hash is Quilo-1024 without the argument checks: the same 128
// bytes as CryptHash(1024, ...) for every message, and not a byte more.
#include <gtest/gtest.h>

#include <vector>

#include "kat.h"
#include "libraries.h"
#include "pattern.h"
#include "quilo_fast.h"

using namespace quilo_test;

namespace {

TEST(FastQuilo1024Hash, SameDigestAsCryptHash1024) {
    LoadedLibrary lib(library_named("fast"));
    auto direct = reinterpret_cast<quilo1024_hash_fn>(lib.symbol("quilo1024_hash"));
    ASSERT_NE(direct, nullptr);

    // Lengths in bits around the 512-bit block: empty, partial bytes, one
    // bit short of a block (the extra padding block), whole blocks, and a
    // long message with a partial last byte.
    const uint64_t lengths[] = {0, 1, 7, 8, 13, 510, 511, 512, 513, 1023, 1024, 1025, 8 * 4096 + 5};
    const std::vector<uint8_t> msg = make_bytes(4097, Fill::Random, 3);
    for (uint64_t len : lengths) {
        SCOPED_TRACE("length " + std::to_string(len));
        std::vector<uint8_t> want(128), got(128 + 16, 0xA5);
        ASSERT_EQ(lib.crypt_hash()(1024, msg.data(), len, want.data()), 0);
        direct(msg.data(), len, got.data());
        EXPECT_EQ(to_hex(got.data(), 128), to_hex(want.data(), 128));
        EXPECT_EQ(got[128], 0xA5) << "wrote past the digest";
        EXPECT_EQ(got[143], 0xA5);
    }

    // The empty message needs no message pointer at all.
    std::vector<uint8_t> want(128), got(128);
    ASSERT_EQ(lib.crypt_hash()(1024, nullptr, 0, want.data()), 0);
    direct(nullptr, 0, got.data());
    EXPECT_EQ(got, want);
}

}  // namespace
