// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// libquilo on a hasher wherever the caller put it: at every offset of a
// byte buffer, moved with memcpy to another offset between calls, and in
// plain malloc memory. The hasher is only ever passed by pointer here, never
// touched as a struct, so the sanitizer build's alignment check watches the
// library alone.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "libquilo_host.h"
#include "libraries.h"
#include "pattern.h"

using namespace quilo_test;

namespace {

using Digest = std::vector<uint8_t>;
using LibquiloAddress = LibquiloEngineTest;

// Room for a hasher at any of the 64 offsets past a 64-byte boundary.
struct alignas(64) Slab {
    uint8_t bytes[64 + sizeof(quilo_hasher)];
    quilo_hasher *at(size_t offset) { return reinterpret_cast<quilo_hasher *>(bytes + offset); }
};

// At each offset: init there, absorb whole blocks and a few bytes more (so
// the buffered block moves too), a final midway, then memcpy to another
// offset of another buffer, scribble over the old place, absorb more (the
// last bits through update_bits) and finish; every digest is quilo_hash's.
TEST_P(LibquiloAddress, EveryOffsetAndAMoveToAnotherMatchTheOneCallHash) {
    for (const Variant &v : kVariants) {
        const size_t rate = v.rate_bits / 8, out = v.hashbitlen / 8;
        const size_t first = 3 * rate + 5, len = first + 2 * rate + 11;
        const std::vector<uint8_t> msg = make_bytes(len, Fill::Random, v.hashbitlen);
        Digest want_first(out), want(out), got(out);
        ASSERT_EQ(lib_->hash(v.hashbitlen, msg.data(), first, want_first.data()), QUILO_OK);
        ASSERT_EQ(lib_->hash(v.hashbitlen, msg.data(), len, want.data()), QUILO_OK);
        for (size_t from = 0; from < 64; ++from) {
            const size_t to = (7 * from + 5) % 64;  // every offset once, never the same one
            SCOPED_TRACE(std::to_string(v.hashbitlen) + ": offset " + std::to_string(from) + " moved to " +
                         std::to_string(to));
            Slab a, b;
            quilo_hasher *h = a.at(from);
            ASSERT_EQ(lib_->init(h, v.hashbitlen), QUILO_OK);
            ASSERT_EQ(lib_->update(h, msg.data(), first), QUILO_OK);
            ASSERT_EQ(lib_->final(h, got.data()), QUILO_OK);
            EXPECT_EQ(got, want_first);

            quilo_hasher *moved = b.at(to);
            memcpy(moved, h, sizeof(quilo_hasher));
            memset(&a, 0xA5, sizeof a);
            ASSERT_EQ(lib_->update(moved, msg.data() + first, 2 * rate), QUILO_OK);
            ASSERT_EQ(lib_->update_bits(moved, msg.data() + first + 2 * rate, 8 * (len - first - 2 * rate)),
                      QUILO_OK);
            ASSERT_EQ(lib_->final(moved, got.data()), QUILO_OK);
            EXPECT_EQ(got, want);
        }
    }
}

// The way C callers allocate it: malloc, which promises 16-byte alignment
// only. Several live at once, so their addresses fall at different offsets.
TEST_P(LibquiloAddress, HashersInPlainMallocMemory) {
    const std::vector<uint8_t> msg = make_bytes(1000, Fill::Random, 11);
    std::vector<std::unique_ptr<quilo_hasher, decltype(&free)>> owned;
    std::vector<quilo_hasher *> hashers;
    for (size_t i = 0; i < 8; ++i) {
        owned.emplace_back(static_cast<quilo_hasher *>(malloc(sizeof(quilo_hasher))), &free);
        hashers.push_back(owned.back().get());
        ASSERT_NE(hashers.back(), nullptr);
    }
    for (size_t i = 0; i < hashers.size(); ++i) {
        const size_t len = 192 + 97 * i;
        SCOPED_TRACE("hasher " + std::to_string(i) + " at " + std::to_string(reinterpret_cast<uintptr_t>(hashers[i]) % 64) +
                     " past a 64-byte boundary");
        Digest got(64), want(64);
        ASSERT_EQ(lib_->init(hashers[i], 512), QUILO_OK);
        ASSERT_EQ(lib_->update(hashers[i], msg.data(), len), QUILO_OK);
        ASSERT_EQ(lib_->final(hashers[i], got.data()), QUILO_OK);
        ASSERT_EQ(lib_->hash(512, msg.data(), len, want.data()), QUILO_OK);
        EXPECT_EQ(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LibquiloAddress, ::testing::ValuesIn(libquilo_engines()), engine_test_name);

}  // namespace
