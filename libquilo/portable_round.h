// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The permutation of the portable engine on bit planes (portable_planes.h):
// S-layer, linear layer, word move, round constant; 40 rounds.
//
// Every step is a fixed sequence of logic operations, shifts and rotations
// by constants: no branch and no memory address depends on the state.
#ifndef QUILO_LIBQUILO_PORTABLE_ROUND_H
#define QUILO_LIBQUILO_PORTABLE_ROUND_H

#include <stdint.h>

#include "portable_planes.h"

// The steps are written as functions for reading and testing, but belong
// inlined in the round, where the ten words of a plane stay in registers.
#define QP_INLINE inline __attribute__((always_inline))

namespace quilo {
namespace portable {

// ---- S-layer --------------------------------------------------------------

// The 4-bit S-box 1 0 5 6 C 9 2 8 A 7 3 F E B 4 D on all 64 nibbles of a
// row at once: x0 .. x3 are the planes of input bits 0 .. 3 and y0 .. y3 those
// of the output. 17 gates, one of them a NOT, found by a search over
// circuits of AND, OR, XOR and NOT.
QP_INLINE void s_box(Row &r) {
    const uint64_t x0 = r.p[0], x1 = r.p[1], x2 = r.p[2], x3 = r.p[3];
    const uint64_t t4 = x1 & x2;
    const uint64_t t5 = x0 & x1;
    const uint64_t t6 = x3 | t5;
    const uint64_t y1 = t4 ^ t6;
    const uint64_t t8 = x1 & y1;
    const uint64_t t9 = x0 | t8;
    const uint64_t t10 = x2 ^ t4;
    const uint64_t t11 = x3 | t10;
    const uint64_t y0 = ~(t9 ^ t11);
    const uint64_t t14 = x1 & y0;
    const uint64_t t15 = x2 ^ t9;
    const uint64_t t16 = t5 ^ t11;
    const uint64_t t17 = t15 & t16;
    const uint64_t y2 = t14 ^ t17;
    const uint64_t y3 = t10 | (t6 ^ t17);
    r = Row{{y0, y1, y2, y3}};
}

// ---- Linear layer ---------------------------------------------------------

// The linear layer and the word move act on each plane alone; the round
// runs them plane by plane, so that the ten words of one plane stay in
// registers through both.

// New row r is the XOR of old rows {0 2 6 7 8}, {2 4 5 8 9}, {0 3 5 6 9},
// {1 4 5 6 7}, {1 3 7 8 9}, {0 1 2 5 7 9}, {0 3 4 5 7 8}, {2 3 4 6 7 9},
// {1 2 3 5 6 8}, {0 1 4 6 8 9}, here on one plane of each row (or, in the
// WebAssembly SIMD engine, one word position of each row in v128 values):
// 25 XORs through shared partial sums instead of 45, all reading old rows
// or sums only, so no copy is needed.
template <typename Word>
QP_INLINE void linear_layer(Word r[10]) {
    // Pair sums A(i) = r(i) ^ r(i+5).
    const Word a0 = r[0] ^ r[5], a1 = r[1] ^ r[6], a2 = r[2] ^ r[7], a3 = r[3] ^ r[8],
               a4 = r[4] ^ r[9];
    // Triple sums B(i) = r(i) ^ A(i+1).
    const Word b0 = r[0] ^ a1, b1 = r[1] ^ a2, b2 = r[2] ^ a3, b3 = r[3] ^ a4, b4 = r[4] ^ a0;
    // Five-row sums C(i) = B(i) ^ A(i+3).
    const Word c0 = b0 ^ a3, c1 = b1 ^ a4, c2 = b2 ^ a0, c3 = b3 ^ a1, c4 = b4 ^ a2;
    // The new rows of six terms, then those of five from them.
    r[5] = b4 ^ c1;
    r[6] = b2 ^ c4;
    r[7] = b1 ^ c3;
    r[8] = b0 ^ c2;
    r[9] = b3 ^ c0;
    r[0] = c1 ^ r[9];
    r[1] = c3 ^ r[8];
    r[2] = c4 ^ r[7];
    r[3] = c0 ^ r[6];
    r[4] = c2 ^ r[5];
}

// ---- Word move ------------------------------------------------------------

// Row j's word move (PI, ALPHA, RHO) is, in every plane, a rotation by
// 8 RHO[j] bits combined with a fixed move of bits within bytes (kCode's
// bits of word and half). Where that move shifts groups of bits by +d and
// -d, each group takes its own rotation by 8 RHO[j] +- d under a mask;
// what remains is an exchange of bit pairs. Here on one plane of each row.
QP_INLINE void word_move(uint64_t r[10]) {
    uint64_t x;
    // Row 0: PI 2 3 0 1, halves swapped, RHO 4.
    x = r[0];
    r[0] = (rotr(x, 30) & bytes(0xCC))    // bits 2 3 6 7 from 0 1 4 5, 4 bytes up
           | (rotr(x, 34) & bytes(0x33));  // bits 0 1 4 5 from 2 3 6 7, 4 bytes up
    // Row 1: PI 1 0 3 2, RHO 1.
    x = r[1];
    r[1] = (rotr(x, 7) & bytes(0xAA))     // odd bits from the even ones, 1 byte up
           | (rotr(x, 9) & bytes(0x55));   // even bits from the odd ones, 1 byte up
    // Row 2: PI 3 2 1 0, RHO 3.
    x = r[2];
    x = (rotr(x, 22) & bytes(0xCC)) | (rotr(x, 26) & bytes(0x33));  // pairs 01 23, 45 67 swapped, 3 bytes up
    r[2] = ((x >> 4) & bytes(0x0F)) | ((x & bytes(0x0F)) << 4);     // nibbles swapped
    // Row 3: PI 3 2 1 0, halves swapped, RHO 0.
    x = r[3];
    x = (rotr(x, 63) & bytes(0xAA)) | (rotr(x, 1) & bytes(0x55));  // bits 2i and 2i+1 swapped
    r[3] = ((x >> 2) & bytes(0x33)) | ((x & bytes(0x33)) << 2);    // pairs 01 23, 45 67 swapped
    // Row 4: PI 1 0 3 2, halves swapped, RHO 7.
    x = r[4];
    r[4] = (rotr(x, 52) & bytes(0xF0))    // high nibbles from the low ones, 7 bytes up
           | (rotr(x, 60) & bytes(0x0F));  // low nibbles from the high ones, 7 bytes up
    // Row 5: PI 0 1 2 3, no swap, RHO 0: nothing moves.
    // Row 6: PI 0 1 2 3, odd words' halves swapped, RHO 5.
    r[6] = delta_swap(rotr(r[6], 40), 3, bytes(0x0A));  // 5 bytes up; bits 1 <-> 4, 3 <-> 6
    // Row 7: PI 2 3 0 1, odd words' halves swapped, RHO 3.
    x = r[7];
    x = (rotr(x, 22) & bytes(0xCC)) | (rotr(x, 26) & bytes(0x33));  // pairs 01 23, 45 67 swapped, 3 bytes up
    r[7] = delta_swap(x, 5, bytes(0x05));                            // bits 0 <-> 5, 2 <-> 7
    // Row 8: PI 2 3 0 1, even words' halves swapped, RHO 5.
    x = r[8];
    x = (rotr(x, 38) & bytes(0xCC)) | (rotr(x, 42) & bytes(0x33));  // pairs 01 23, 45 67 swapped, 5 bytes up
    r[8] = delta_swap(x, 3, bytes(0x0A));                            // bits 1 <-> 4, 3 <-> 6
    // Row 9: PI 0 1 2 3, even words' halves swapped, RHO 1.
    r[9] = delta_swap(rotr(r[9], 8), 5, bytes(0x05));  // 1 byte up; bits 0 <-> 5, 2 <-> 7
}

// ---- Round constants ------------------------------------------------------

// XORed into the upper half of word 0 at the end of round i.
constexpr uint32_t kRoundConstants[40] = {
    0x2C387D69, 0x988CC9DD, 0xF0E4A1B5, 0x21357064, 0x8397D2C6,
    0xC7D39682, 0x4F5B1E0A, 0x5E4A0F1B, 0x7C682D39, 0x392D687C,
    0xB3A7E2F6, 0xA7B3F6E2, 0x8E9ADFCB, 0xDCC88D99, 0x786C293D,
    0x30246175, 0xA1B5F0E4, 0x8296D3C7, 0xC5D19480, 0x4A5E1B0F,
    0x55410410, 0x6B7F3A2E, 0x17034652, 0xEFFBBEAA, 0x1F0B4E5A,
    0xFFEBAEBA, 0x3F2B6E7A, 0xBFABEEFA, 0xBEAAEFFB, 0xBCA8EDF9,
    0xB9ADE8FC, 0xB2A6E3F7, 0xA5B1F4E0, 0x8B9FDACE, 0xD7C38692,
    0x6F7B3E2A, 0x1E0A4F5B, 0xFDE9ACB8, 0x3A2E6B7F, 0xB4A0E5F1,
};

// The round constants as planes of row 0: bit k of nibble p goes to bit
// 8 p + kCode[0][1] of plane k. Worked out at compile time.
struct RoundConstantPlanes {
    Row round[40];
};

constexpr RoundConstantPlanes make_round_constant_planes() {
    RoundConstantPlanes c{};
    for (int i = 0; i < 40; ++i) {
        for (int k = 0; k < 4; ++k) {
            uint64_t plane = 0;
            for (int p = 0; p < 8; ++p) {
                plane |= static_cast<uint64_t>((kRoundConstants[i] >> (4 * p + k)) & 1) << (8 * p + kCode[0][1]);
            }
            c.round[i].p[k] = plane;
        }
    }
    return c;
}

inline constexpr RoundConstantPlanes kRoundConstantPlanes = make_round_constant_planes();

// ---- The permutation ------------------------------------------------------

// One round: the S-layer row by row, then the linear layer, the word move
// and the round constant plane by plane.
QP_INLINE void round(Row s[10], const Row &rc) {
    for (int j = 0; j < 10; ++j) {
        s_box(s[j]);
    }
    for (int k = 0; k < 4; ++k) {
        uint64_t r[10];
        for (int j = 0; j < 10; ++j) {
            r[j] = s[j].p[k];
        }
        linear_layer(r);
        word_move(r);
        r[0] ^= rc.p[k];
        for (int j = 0; j < 10; ++j) {
            s[j].p[k] = r[j];
        }
    }
}

// The 40-round permutation of the state's ten rows.
inline void p40(Row s[10]) {
    for (int i = 0; i < 40; ++i) {
        round(s, kRoundConstantPlanes.round[i]);
    }
}

}  // namespace portable
}  // namespace quilo

#endif  // QUILO_LIBQUILO_PORTABLE_ROUND_H
