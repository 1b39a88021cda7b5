// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// One round of the permutation on the nibble form, and the 40-round
// permutation: S-layer, linear layer, word move, round constant.
//
// Everything inlines into the sponge functions, so each permutation site
// holds its own copy of the round with the state in vector variables.
#ifndef QUILO_FAST_ROUND_H
#define QUILO_FAST_ROUND_H

#include "nibble_form.h"
#include "tables.h"
#include "vector_ops.h"

namespace ql {

// The shuffle tables the rounds use, loaded into vector variables once per
// sponge call. The nibble mask rides along for the message expansion.
struct Constants {
    vec sbox;  // S_BOX_4 in both lanes
    vec row0, row3, row4, row6, row7, row8, row9;  // word-move masks
    vec nibbles;  // 0x0F in every byte
};

QL_INLINE Constants load_constants() {
    return Constants{load(ql_sbox256),   load(ql_move_row0), load(ql_move_row3),
                     load(ql_move_row4), load(ql_move_row6), load(ql_move_row7),
                     load(ql_move_row8), load(ql_move_row9), nibble_mask()};
}

// S-layer: every nibble byte x becomes S_BOX_4[x]. The byte shuffle reads
// the table in a register, never memory indexed by the state.
QL_INLINE vec s_layer(vec x, const Constants &c) { return shuffle(c.sbox, x); }

// Linear layer over the ten vectors at one row position (the ten low or the
// ten high vectors): 25 XORs through shared partial sums instead of 45, all
// reading old rows or sums only, so no copy of the rows is needed.
QL_INLINE void linear_layer(vec r[10]) {
    // Pair sums A(i) = r(i) ^ r(i+5).
    const vec a0 = xorv(r[0], r[5]), a1 = xorv(r[1], r[6]), a2 = xorv(r[2], r[7]),
              a3 = xorv(r[3], r[8]), a4 = xorv(r[4], r[9]);
    // Triple sums B(i) = r(i) ^ A(i+1).
    const vec b0 = xorv(r[0], a1), b1 = xorv(r[1], a2), b2 = xorv(r[2], a3),
              b3 = xorv(r[3], a4), b4 = xorv(r[4], a0);
    // Five-row sums C(i) = B(i) ^ A(i+3).
    const vec c0 = xorv(b0, a3), c1 = xorv(b1, a4), c2 = xorv(b2, a0),
              c3 = xorv(b3, a1), c4 = xorv(b4, a2);
    // The new rows of six terms, then those of five from them.
    r[5] = xorv(b4, c1);
    r[6] = xorv(b2, c4);
    r[7] = xorv(b1, c3);
    r[8] = xorv(b0, c2);
    r[9] = xorv(b3, c0);
    r[0] = xorv(c1, r[9]);
    r[1] = xorv(c3, r[8]);
    r[2] = xorv(c4, r[7]);
    r[3] = xorv(c0, r[6]);
    r[4] = xorv(c2, r[5]);
}

// Word move of the ten new vectors at one row position (half 0: the low
// vectors, half 1: the high ones), written into the next state `n`. Rows
// whose PI takes the other pair of words (2 3 0 1, 3 2 1 0) trade their low
// and high vectors, which costs nothing; PI 1 0 3 2 or 3 2 1 0 exchanges the
// lanes; then one mask shuffle swaps and rotates the halves of the words,
// or, where no half is swapped, a 64-bit rotation by whole bytes turns them.
constexpr int kTrade[10] = {1, 0, 1, 1, 0, 0, 0, 1, 1, 0};

template <int half>
QL_INLINE void word_move(State &n, const vec r[10], const Constants &c) {
    auto to = [&n](int j) -> vec & { return n.v[2 * j + (half ^ kTrade[j])]; };
    to(0) = shuffle(r[0], c.row0);
    to(1) = rotl64_bytes<1>(swap_lanes(r[1]));
    to(2) = rotl64_bytes<3>(swap_lanes(r[2]));
    to(3) = shuffle(swap_lanes(r[3]), c.row3);
    to(4) = shuffle(swap_lanes(r[4]), c.row4);
    to(5) = r[5];  // row 5 stays as the linear layer left it
    to(6) = shuffle(r[6], c.row6);
    to(7) = shuffle(r[7], c.row7);
    to(8) = shuffle(r[8], c.row8);
    to(9) = shuffle(r[9], c.row9);
}

// Round constant: the eight digits of RC[i] go into the upper half of word 0.
QL_INLINE void add_round_constant(State &s, const uint8_t *rc) { s.v[0] = xorv(s.v[0], load(rc)); }

// S-layer, linear layer and word move of one half of the state. The low
// vectors and the high vectors never mix before the word move, so a round
// runs one half and then the other: only about half the state is live at a
// time, which keeps most of the work in registers.
template <int half>
QL_INLINE void half_round(State &n, const State &s, const Constants &c) {
    vec r[10];
    for (int j = 0; j < 10; ++j) {
        r[j] = s_layer(s.v[2 * j + half], c);
    }
    linear_layer(r);
    word_move<half>(n, r, c);
}

}  // namespace ql

// Round i of the permutation; `rc` points at ql_rc256[i].
QL_INLINE void ql_round(ql::State &s, const ql::Constants &c, const uint8_t *rc) {
    ql::State n;
    ql::half_round<0>(n, s, c);
    ql::half_round<1>(n, s, c);
    ql::add_round_constant(n, rc);
    s = n;
}

// The 40-round permutation: a counted loop whose round index is the pointer
// into ql_rc256, kept rolled so that each copy stays small.
QL_INLINE void ql_p40(ql::State &s, const ql::Constants &c) {
#pragma GCC unroll 1
    for (const uint8_t(*rc)[32] = ql_rc256; rc != ql_rc256 + 40; ++rc) {
        ql_round(s, c, *rc);
    }
}

#endif  // QUILO_FAST_ROUND_H
