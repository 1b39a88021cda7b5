// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The word move's definition, for the engines that build their byte moves
// from it at compile time (neon, sve256, wasm-simd128, avx2): new word 4 j + t of row j takes old word PI[4 j + t] of
// that row, swaps its halves where ALPHA[4 j + t] is set, and turns each
// half right by RHO[j] nibbles.
#ifndef QUILO_LIBQUILO_WORD_MOVE_TABLES_H
#define QUILO_LIBQUILO_WORD_MOVE_TABLES_H

namespace quilo {
namespace word_move {

constexpr int kPi[40] = {
    2, 3, 0, 1,  1, 0, 3, 2,  3, 2, 1, 0,  3, 2, 1, 0,  1, 0, 3, 2,
    0, 1, 2, 3,  0, 1, 2, 3,  2, 3, 0, 1,  2, 3, 0, 1,  0, 1, 2, 3,
};
constexpr bool kAlpha[40] = {
    1, 1, 1, 1,  0, 0, 0, 0,  0, 0, 0, 0,  1, 1, 1, 1,  1, 1, 1, 1,
    0, 0, 0, 0,  0, 1, 0, 1,  0, 1, 0, 1,  1, 0, 1, 0,  1, 0, 1, 0,
};
constexpr int kRho[10] = {4, 1, 3, 0, 7, 0, 5, 3, 5, 1};

}  // namespace word_move
}  // namespace quilo

#endif  // QUILO_LIBQUILO_WORD_MOVE_TABLES_H
