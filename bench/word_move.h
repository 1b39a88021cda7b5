// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Word move: within each row, words gathered, halves swapped and rotated.
#ifndef QUILO_BENCH_WORD_MOVE_H
#define QUILO_BENCH_WORD_MOVE_H

#include "simd.h"

// The byte-shuffle masks of the rows that need one, loaded once per engine
// call and kept for all rounds.
struct MoveMasks {
    vec256 row1, row2, row4, row6, row7, row8, row9;
};

// Rows 0, 2, 3, 7 and 8 gather each word from the other vector of the row
// (a vector trade): the new low vector is made from the high one and the
// other way round. Which vector feeds which costs no instruction.
constexpr bool TRADES[10] = {true, false, true, true, false, false, false, true, true, false};

// The new vector of row J made from one vector of the linear layer's
// output: a lane exchange where the gather takes each word from the other
// lane, then one in-lane shuffle that both swaps and rotates the halves of
// each word (a lane holds one word, its upper half in bytes 0 .. 7).
template <int J>
QB_INLINE vec256 move_vector(vec256 x, const MoveMasks &mm) {
    static_assert(J >= 0 && J < 10, "ten rows");
    switch (J) {
    case 0:  // Trade; halves swapped and rotated by four nibbles, which
             // reverses the four 4-byte groups of each word.
        return reverse_quarters(x);
    case 1:  // Words 1, 0, 3, 2; each half rotated by one nibble.
        return shuffle_bytes(swap_lanes(x), mm.row1);
    case 2:  // Words in reverse order; rotation by three nibbles.
        return shuffle_bytes(swap_lanes(x), mm.row2);
    case 3:  // Words in reverse order; halves swapped, no rotation, which
             // exchanges the two 8-byte halves of each word.
        return swap_halves(swap_lanes(x));
    case 4:  // Words 1, 0, 3, 2; halves swapped, rotation by seven nibbles.
        return shuffle_bytes(swap_lanes(x), mm.row4);
    case 5:  // Nothing moves.
        return x;
    case 6:  // Rotation by five nibbles; the odd words swap their halves.
        return shuffle_bytes(x, mm.row6);
    case 7:  // Trade; rotation by three nibbles, odd words swap halves.
        return shuffle_bytes(x, mm.row7);
    case 8:  // Trade; rotation by five nibbles, even words swap halves.
        return shuffle_bytes(x, mm.row8);
    default:  // Row 9: rotation by one nibble, even words swap halves.
        return shuffle_bytes(x, mm.row9);
    }
}

#endif  // QUILO_BENCH_WORD_MOVE_H
