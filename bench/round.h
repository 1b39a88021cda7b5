// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// One round of the permutation on the nibble-form state, and the
// 40-round permutation.
#ifndef QUILO_BENCH_ROUND_H
#define QUILO_BENCH_ROUND_H

#include "linear_layer.h"
#include "s_layer.h"
#include "simd.h"
#include "tables.h"
#include "word_move.h"

// Everything a round needs besides the state and its constant, loaded once
// per engine call.
struct RoundConstants {
    vec256 sbox;
    MoveMasks masks;
};

QB_INLINE RoundConstants load_round_constants() {
    RoundConstants k;
    k.sbox = load_table(SBOX256);
    k.masks.row1 = load_table(MOVE_ROW1);
    k.masks.row2 = load_table(MOVE_ROW2);
    k.masks.row4 = load_table(MOVE_ROW4);
    k.masks.row6 = load_table(MOVE_ROW6);
    k.masks.row7 = load_table(MOVE_ROW7);
    k.masks.row8 = load_table(MOVE_ROW8);
    k.masks.row9 = load_table(MOVE_ROW9);
    return k;
}

// Stores the word-moved vector of row J where the gather puts it: in the
// other half of the row when the row trades its vectors.
template <int J, int Half>
QB_INLINE void place(vec256 out[20], vec256 x, const MoveMasks &mm) {
    out[2 * J + (TRADES[J] ? 1 - Half : Half)] = move_vector<J>(x, mm);
}

// The round on one half of the state, the low vectors (Half 0) or the
// high vectors (Half 1) of all rows: S-layer, linear layer, word move. The
// linear layer never mixes the halves and the word move makes each new
// vector from exactly one of its outputs, so a half goes through the whole
// round on its own. Working half by half keeps about half the state live at
// a time, which lets the compiler hold far more of it in registers.
template <int Half>
QB_INLINE void round_half(const vec256 v[20], vec256 out[20], const RoundConstants &k) {
    vec256 r[10], l[10];
    for (int j = 0; j < 10; ++j) {
        r[j] = s_box(v[2 * j + Half], k.sbox);
    }
    linear_half(r, l);
    place<0, Half>(out, l[0], k.masks);
    place<1, Half>(out, l[1], k.masks);
    place<2, Half>(out, l[2], k.masks);
    place<3, Half>(out, l[3], k.masks);
    place<4, Half>(out, l[4], k.masks);
    place<5, Half>(out, l[5], k.masks);
    place<6, Half>(out, l[6], k.masks);
    place<7, Half>(out, l[7], k.masks);
    place<8, Half>(out, l[8], k.masks);
    place<9, Half>(out, l[9], k.masks);
}

// The new state is built apart because a trading row's first half writes
// the vector its second half has yet to read; the copy back is only a
// renaming of registers. The round constant enters the upper half of word 0,
// which after the word move sits in lane 0 of the new v[0].
QB_INLINE void quilo_round(vec256 v[20], const RoundConstants &k, const uint8_t *rc) {
    vec256 out[20];
    round_half<0>(v, out, k);
    round_half<1>(v, out, k);
    out[0] = xorv(out[0], load_table(rc));
    for (int m = 0; m < 20; ++m) {
        v[m] = out[m];
    }
}

// A counted loop over the round constants, not unrolled: the round is
// large, and one copy of it keeps the code within the instruction cache.
QB_INLINE void quilo_permute(vec256 v[20], const RoundConstants &k) {
    for (const uint8_t(*rc)[32] = RC256; rc != RC256 + 40; ++rc) {
        quilo_round(v, k, *rc);
    }
}

#endif  // QUILO_BENCH_ROUND_H
