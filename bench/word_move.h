// Word move: within each row, words gathered, halves swapped and rotated.
#ifndef QUILO_BENCH_WORD_MOVE_H
#define QUILO_BENCH_WORD_MOVE_H

#include "simd.h"

// The byte-shuffle masks of the rows that need one, loaded once per engine
// call and kept for all rounds.
struct MoveMasks {
    vec256 row1, row2, row4, row6, row7, row8, row9;
};

// Row j is the pair v[2j] (words 4j, 4j+1) and v[2j+1] (words 4j+2, 4j+3).
// A gather that takes each word from the other vector of its row is a
// vector trade (no instruction); one that takes it from the other lane is
// a lane exchange. The half swap and the nibble rotation stay within each
// word, so one in-lane shuffle per vector does both. Rows 0 and 3 move
// whole 4-byte groups and need no mask; row 5 does not move at all.
QB_INLINE void word_move(vec256 v[20], const MoveMasks &mm) {
    vec256 lo, hi;

    // Row 0: trade; halves swapped and rotated by four nibbles, which
    // reverses the four 4-byte groups of each word.
    lo = v[0];
    hi = v[1];
    v[0] = reverse_quarters(hi);
    v[1] = reverse_quarters(lo);

    // Row 1: lane exchange; each half rotated by one nibble.
    v[2] = shuffle_bytes(swap_lanes(v[2]), mm.row1);
    v[3] = shuffle_bytes(swap_lanes(v[3]), mm.row1);

    // Row 2: trade and lane exchange (words in reverse order); rotation by
    // three nibbles.
    lo = v[4];
    hi = v[5];
    v[4] = shuffle_bytes(swap_lanes(hi), mm.row2);
    v[5] = shuffle_bytes(swap_lanes(lo), mm.row2);

    // Row 3: words in reverse order; halves swapped, no rotation.
    lo = v[6];
    hi = v[7];
    v[6] = swap_halves(swap_lanes(hi));
    v[7] = swap_halves(swap_lanes(lo));

    // Row 4: lane exchange; halves swapped, rotation by seven nibbles.
    v[8] = shuffle_bytes(swap_lanes(v[8]), mm.row4);
    v[9] = shuffle_bytes(swap_lanes(v[9]), mm.row4);

    // Row 5 stays as it is.

    // Row 6: no gather; rotation by five nibbles, odd words swap halves.
    v[12] = shuffle_bytes(v[12], mm.row6);
    v[13] = shuffle_bytes(v[13], mm.row6);

    // Row 7: trade; rotation by three nibbles, odd words swap halves.
    lo = v[14];
    hi = v[15];
    v[14] = shuffle_bytes(hi, mm.row7);
    v[15] = shuffle_bytes(lo, mm.row7);

    // Row 8: trade; rotation by five nibbles, even words swap halves.
    lo = v[16];
    hi = v[17];
    v[16] = shuffle_bytes(hi, mm.row8);
    v[17] = shuffle_bytes(lo, mm.row8);

    // Row 9: no gather; rotation by one nibble, even words swap halves.
    v[18] = shuffle_bytes(v[18], mm.row9);
    v[19] = shuffle_bytes(v[19], mm.row9);
}

#endif  // QUILO_BENCH_WORD_MOVE_H
