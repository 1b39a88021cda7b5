// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The reference permutation's steps, pinned by worked values and by an
// independent formulation of the linear layer.
#include <gtest/gtest.h>

#include <cstring>

#include "pattern.h"
#include "quilo_ref_internal.h"

namespace {

using State = uint64_t[QUILO_STATE_WORDS];

void random_state(State s, uint64_t seed) {
    const std::vector<uint8_t> bytes = quilo_test::make_bytes(sizeof(State), quilo_test::Fill::Random, seed);
    std::memcpy(s, bytes.data(), sizeof(State));
}

TEST(RefPermutation, SLayerIsTheFourBitSboxOnEveryNibble) {
    static const uint8_t kSbox4[16] = {1, 0, 5, 6, 0xC, 9, 2, 8, 0xA, 7, 3, 0xF, 0xE, 0xB, 4, 0xD};
    State s = {0};
    // Word k holds the bytes 8k .. 8k+7, so the 40 words carry every byte value.
    for (int k = 0; k < 32; ++k) {
        for (int b = 0; b < 8; ++b) {
            s[k] = (s[k] << 8) | static_cast<uint64_t>(8 * k + b);
        }
    }
    s_layer(s);
    for (int x = 0; x < 256; ++x) {
        const uint8_t got = static_cast<uint8_t>(s[x / 8] >> (56 - 8 * (x % 8)));
        EXPECT_EQ(got, (kSbox4[x >> 4] << 4) | kSbox4[x & 15]) << "byte " << x;
    }
    EXPECT_EQ(s[0] >> 32, 0x11101516u);  // the first entries, 11 10 15 16
}

TEST(RefPermutation, WordMoveWorkedWords) {
    State s = {0};
    s[5] = 0x0123456789ABCDEFull;  // row 1: PI 1, no swap, 4-bit rotation
    s[2] = 0x0123456789ABCDEFull;  // row 0: PI 2, swap, 16-bit rotation
    word_move(s);
    EXPECT_EQ(s[4], 0x70123456F89ABCDEull);
    EXPECT_EQ(s[0], 0xCDEF89AB45670123ull);
}

TEST(RefPermutation, WordMoveOfTheUnrotatedRows) {
    State s;
    random_state(s, 7);
    State before;
    std::memcpy(before, s, sizeof s);
    word_move(s);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(s[20 + t], before[20 + t]) << "row 5 is left as it is";
        const uint64_t x = before[12 + (3 - t)];  // row 3: PI 3 2 1 0, halves swapped
        EXPECT_EQ(s[12 + t], (x << 32) | (x >> 32));
    }
    // Row 4 rotates each half right by 28 bits, that is left by 4.
    const uint64_t x = before[17];  // PI[16] = 1, halves swapped
    const uint32_t hi = static_cast<uint32_t>(x), lo = static_cast<uint32_t>(x >> 32);
    const uint64_t want = (static_cast<uint64_t>((hi << 4) | (hi >> 28)) << 32) | ((lo << 4) | (lo >> 28));
    EXPECT_EQ(s[16], want);
}

// The linear layer written the other way: 25 XORs per row position through
// shared partial sums. Both forms must give the same rows.
void linear_layer_by_partial_sums(const uint64_t r[10], uint64_t out[10]) {
    uint64_t a[5], b[5], c[5];
    for (int i = 0; i < 5; ++i) a[i] = r[i] ^ r[i + 5];
    for (int i = 0; i < 5; ++i) b[i] = r[i] ^ a[(i + 1) % 5];
    for (int i = 0; i < 5; ++i) c[i] = b[i] ^ a[(i + 3) % 5];
    out[5] = b[4] ^ c[1];
    out[6] = b[2] ^ c[4];
    out[7] = b[1] ^ c[3];
    out[8] = b[0] ^ c[2];
    out[9] = b[3] ^ c[0];
    out[0] = c[1] ^ out[9];
    out[1] = c[3] ^ out[8];
    out[2] = c[4] ^ out[7];
    out[3] = c[0] ^ out[6];
    out[4] = c[2] ^ out[5];
}

TEST(RefPermutation, LinearLayerMatchesThePartialSumForm) {
    State s;
    random_state(s, 11);
    State want;
    for (int t = 0; t < 4; ++t) {
        uint64_t rows[10], out[10];
        for (int j = 0; j < 10; ++j) rows[j] = s[4 * j + t];
        linear_layer_by_partial_sums(rows, out);
        for (int j = 0; j < 10; ++j) want[4 * j + t] = out[j];
    }
    apply_L(s);
    for (int k = 0; k < QUILO_STATE_WORDS; ++k) {
        EXPECT_EQ(s[k], want[k]) << "word " << k;
    }
}

TEST(RefPermutation, RoundZeroOfTheZeroState) {
    // S-layer: every nibble becomes 1. Rows 0-4 sum five equal rows, rows
    // 5-9 six; the word move leaves words of equal nibbles alone; then the
    // constant 2C387D69 enters the top of word 0.
    State s = {0};
    quilo_round(s, 0);
    EXPECT_EQ(s[0], 0x3D296C7811111111ull);
    for (int k = 1; k < 20; ++k) EXPECT_EQ(s[k], 0x1111111111111111ull) << k;
    for (int k = 20; k < 40; ++k) EXPECT_EQ(s[k], 0u) << k;
}

TEST(RefPermutation, RoundConstantTouchesOnlyTheUpperHalfOfWordZero) {
    for (int round = 0; round < 40; ++round) {
        State s = {0};
        add_round_constant(s, round);
        EXPECT_NE(s[0] >> 32, 0u) << round;
        EXPECT_EQ(s[0] & 0xFFFFFFFFu, 0u) << round;
        for (int k = 1; k < 40; ++k) ASSERT_EQ(s[k], 0u);
    }
}

TEST(RefPermutation, FortyRoundsInOrder) {
    State a, b;
    random_state(a, 3);
    std::memcpy(b, a, sizeof a);
    quilo_p40(a);
    for (int i = 0; i < 40; ++i) quilo_round(b, i);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

}  // namespace
