// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The reference sponge's padding and block split at the rate boundaries,
// checked against a byte-level padding built here and the permutation.
#include <gtest/gtest.h>

#include <vector>

#include "libraries.h"
#include "pattern.h"
#include "quilo_ref_internal.h"

namespace {

// The padded message: the message, a 1 bit, zeros, and a 1 bit that ends the
// last block; `blocks` is how many rate-sized blocks that takes.
std::vector<uint8_t> pad(const std::vector<uint8_t> &msg, uint64_t len, uint64_t rate, uint64_t blocks) {
    std::vector<uint8_t> out(blocks * rate / 8, 0);
    for (uint64_t i = 0; i < (len + 7) / 8; ++i) out[i] = msg[i];
    if (len % 8 != 0) out[len / 8] &= static_cast<uint8_t>(0xFF00u >> (len % 8));
    out[len / 8] |= static_cast<uint8_t>(0x80u >> (len % 8));
    out.back() |= 0x01;
    return out;
}

std::vector<uint8_t> sponge(const std::vector<uint8_t> &padded, uint64_t rate, int32_t hashbitlen) {
    uint64_t s[QUILO_STATE_WORDS] = {0};
    for (size_t off = 0; off < padded.size(); off += rate / 8) {
        for (uint64_t q = 0; q < rate / 64; ++q) {
            uint64_t w = 0;
            for (int i = 0; i < 8; ++i) w = (w << 8) | padded[off + 8 * q + i];
            s[q] ^= w;
        }
        quilo_p40(s);
    }
    std::vector<uint8_t> digest;
    for (int part = 0; digest.size() < static_cast<size_t>(hashbitlen / 8); ++part) {
        if (part > 0) quilo_p40(s);  // Quilo-1024 reads a second part after one more permutation
        for (uint64_t q = 0; q < rate / 64 && digest.size() < static_cast<size_t>(hashbitlen / 8); ++q) {
            for (int i = 7; i >= 0; --i) digest.push_back(static_cast<uint8_t>(s[q] >> (8 * i)));
        }
    }
    return digest;
}

struct Boundary {
    int32_t hashbitlen;
    uint64_t rate;
    uint64_t len;
    uint64_t blocks;
};

const Boundary kBoundaries[] = {
    {512, 1536, 0, 1},    {512, 1536, 1534, 1}, {512, 1536, 1535, 2}, {512, 1536, 1536, 2},
    {512, 1536, 1537, 2}, {512, 1536, 3070, 2}, {512, 1536, 3071, 3}, {768, 1024, 0, 1},
    {768, 1024, 1022, 1}, {768, 1024, 1023, 2}, {768, 1024, 1024, 2}, {768, 1024, 1025, 2},
    {768, 1024, 1534, 2}, {1024, 512, 0, 1},    {1024, 512, 510, 1},  {1024, 512, 511, 2},
    {1024, 512, 512, 2},  {1024, 512, 513, 2},  {1024, 512, 1534, 3}, {1024, 512, 1535, 4},
};

TEST(RefSponge, PaddingAndBlockSplitAtTheRateBoundaries) {
    for (const Boundary &c : kBoundaries) {
        const std::vector<uint8_t> msg = quilo_test::make_bytes(c.len / 8 + 1, quilo_test::Fill::Random, c.len);
        std::vector<uint8_t> got(c.hashbitlen / 8);
        ASSERT_EQ(quilo_hash_bits(msg.data(), c.len, c.hashbitlen, got.data()), 0);
        EXPECT_EQ(got, sponge(pad(msg, c.len, c.rate, c.blocks), c.rate, c.hashbitlen))
            << "Quilo-" << c.hashbitlen << ", " << c.len << " bits in " << c.blocks << " blocks";
    }
}

TEST(RefSponge, HugeLengthsHaveNoPaddedCopy) {
    // Lengths near 2^64 would wrap the padded length; the call must fail
    // before it reads the (short, guarded) message or writes the digest.
    quilo_test::LoadedLibrary ref(quilo_test::library_named("ref"));
    const uint8_t msg[16] = {0};
    for (const quilo_test::Variant &v : quilo_test::kVariants) {
        for (uint64_t len : {UINT64_MAX, UINT64_MAX - 1, UINT64_MAX - 1535, UINT64_MAX - v.rate_bits}) {
            std::vector<uint8_t> digest(v.hashbitlen / 8, 0xA5);
            EXPECT_EQ(ref.crypt_hash()(v.hashbitlen, msg, len, digest.data()), -3)
                << "Quilo-" << v.hashbitlen << ", " << len << " bits";
            EXPECT_EQ(digest, std::vector<uint8_t>(v.hashbitlen / 8, 0xA5));
        }
    }
}

}  // namespace
