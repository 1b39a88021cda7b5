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

// The round constant enters the upper half of word 0, which after the word
// move sits in lane 0 of v[0].
QB_INLINE void quilo_round(vec256 v[20], const RoundConstants &k, const uint8_t *rc) {
    s_layer(v, k.sbox);
    linear_layer(v);
    word_move(v, k.masks);
    v[0] = xorv(v[0], load_table(rc));
}

// A counted loop over the round constants, not unrolled: the round is
// large, and one copy of it keeps the code within the instruction cache.
QB_INLINE void quilo_permute(vec256 v[20], const RoundConstants &k) {
    for (const uint8_t(*rc)[32] = RC256; rc != RC256 + 40; ++rc) {
        quilo_round(v, k, *rc);
    }
}

#endif  // QUILO_BENCH_ROUND_H
