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

// Word move: the new state vectors of every row from the row's new low
// vector lo[j] and high vector hi[j]. Taking the other vector of the row
// (PI 2 3 0 1 or 3 2 1 0) costs nothing; PI 1 0 3 2 or 3 2 1 0 exchanges
// the lanes; then one mask shuffle swaps and rotates the halves, or, where
// no half is swapped, a 64-bit rotation by whole bytes turns them.
QL_INLINE void word_move(State &s, const vec lo[10], const vec hi[10], const Constants &c) {
    s.v[0] = shuffle(hi[0], c.row0);  // PI 2 3 0 1
    s.v[1] = shuffle(lo[0], c.row0);
    s.v[2] = rotl64_bytes<1>(swap_lanes(lo[1]));  // PI 1 0 3 2
    s.v[3] = rotl64_bytes<1>(swap_lanes(hi[1]));
    s.v[4] = rotl64_bytes<3>(swap_lanes(hi[2]));  // PI 3 2 1 0
    s.v[5] = rotl64_bytes<3>(swap_lanes(lo[2]));
    s.v[6] = shuffle(swap_lanes(hi[3]), c.row3);  // PI 3 2 1 0
    s.v[7] = shuffle(swap_lanes(lo[3]), c.row3);
    s.v[8] = shuffle(swap_lanes(lo[4]), c.row4);  // PI 1 0 3 2
    s.v[9] = shuffle(swap_lanes(hi[4]), c.row4);
    s.v[10] = lo[5];  // row 5 stays as the linear layer left it
    s.v[11] = hi[5];
    s.v[12] = shuffle(lo[6], c.row6);
    s.v[13] = shuffle(hi[6], c.row6);
    s.v[14] = shuffle(hi[7], c.row7);  // PI 2 3 0 1
    s.v[15] = shuffle(lo[7], c.row7);
    s.v[16] = shuffle(hi[8], c.row8);  // PI 2 3 0 1
    s.v[17] = shuffle(lo[8], c.row8);
    s.v[18] = shuffle(lo[9], c.row9);
    s.v[19] = shuffle(hi[9], c.row9);
}

// Round constant: the eight digits of RC[i] go into the upper half of word 0.
QL_INLINE void add_round_constant(State &s, const uint8_t *rc) { s.v[0] = xorv(s.v[0], load(rc)); }

}  // namespace ql

// Round i of the permutation; `rc` points at ql_rc256[i].
QL_INLINE void ql_round(ql::State &s, const ql::Constants &c, const uint8_t *rc) {
    ql::vec lo[10], hi[10];
    for (int j = 0; j < 10; ++j) {
        lo[j] = ql::s_layer(s.v[2 * j], c);
        hi[j] = ql::s_layer(s.v[2 * j + 1], c);
    }
    ql::linear_layer(lo);
    ql::linear_layer(hi);
    ql::word_move(s, lo, hi, c);
    ql::add_round_constant(s, rc);
}

// The 40-round permutation: a counted loop whose round index is the pointer
// into ql_rc256, kept rolled so that each copy stays small.
QL_INLINE void ql_p40(ql::State &s, const ql::Constants &c) {
    const uint8_t *const end = ql_rc256[0] + sizeof ql_rc256;
#pragma GCC unroll 1
    for (const uint8_t *rc = ql_rc256[0]; rc != end; rc += 32) {
        ql_round(s, c, rc);
    }
}

#endif  // QUILO_FAST_ROUND_H
