// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The vector round and permutation against the reference's, on the same
// states after conversion to and from the nibble form.
#include <gtest/gtest.h>

#include <cstring>

#include "pattern.h"
#include "quilo_ref_internal.h"
#include "round.h"

namespace {

using Words = uint64_t[QUILO_STATE_WORDS];

// The conversions written plainly, apart from the engine's own expansion:
// nibble byte 16k + n is nibble n of word k, most significant nibble first.
ql::State to_nibbles(const Words w) {
    uint8_t n[640];
    for (int i = 0; i < 640; ++i) {
        n[i] = static_cast<uint8_t>((w[i / 16] >> (60 - 4 * (i % 16))) & 15);
    }
    ql::State s;
    std::memcpy(s.v, n, sizeof n);
    return s;
}

// Converts back, and fails the test if a nibble byte has left 0 .. 15.
void from_nibbles(const ql::State &s, Words w) {
    uint8_t n[640];
    std::memcpy(n, s.v, sizeof n);
    for (int k = 0; k < QUILO_STATE_WORDS; ++k) {
        w[k] = 0;
        for (int i = 0; i < 16; ++i) {
            ASSERT_LT(n[16 * k + i], 16) << "nibble byte " << 16 * k + i;
            w[k] = (w[k] << 4) | n[16 * k + i];
        }
    }
}

void random_words(Words w, uint64_t seed) {
    const std::vector<uint8_t> b = quilo_test::make_bytes(sizeof(Words), quilo_test::Fill::Random, seed);
    std::memcpy(w, b.data(), sizeof(Words));
}

void expect_same(const Words want, const Words got) {
    for (int k = 0; k < QUILO_STATE_WORDS; ++k) {
        EXPECT_EQ(got[k], want[k]) << "word " << k << " (row " << k / 4 << ")";
    }
}

TEST(FastRound, EveryRoundIndexMatchesTheReferenceRound) {
    const ql::Constants c = ql::load_constants();
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        Words want, got;
        random_words(want, 100 + i);
        ql::State s = to_nibbles(want);
        quilo_round(want, i);
        ql_round(s, c, ql_rc256[i]);
        from_nibbles(s, got);
        expect_same(want, got);
    }
}

TEST(FastRound, PermutationMatchesTheReference) {
    const ql::Constants c = ql::load_constants();
    // The all-zero state, which the first S-layer turns into all ones, and
    // states with every bit pattern.
    for (uint64_t seed : {0, 1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Words want = {0}, got;
        if (seed != 0) {
            random_words(want, seed);
        }
        ql::State s = to_nibbles(want);
        quilo_p40(want);
        ql_p40(s, c);
        from_nibbles(s, got);
        expect_same(want, got);
    }
}

}  // namespace
