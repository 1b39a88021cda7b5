// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx512 engine's round, shared by its one-state form
// (engine_avx512.cpp) and its multi-state form (engine_avx512_many.cpp): the
// tables, the S-layer, the linear layer, the word move, the permutation and
// the nibble expansion, one row of the state (four words, 64 nibble bytes)
// per 512-bit register. Included only by files built with AVX-512 (F, BW,
// VL, VBMI).
#ifndef QUILO_LIBQUILO_AVX512_ROUND_H
#define QUILO_LIBQUILO_AVX512_ROUND_H

#include <immintrin.h>
#include <stdint.h>

#include "xor3_network.h"

#define QA_INLINE inline __attribute__((always_inline))

namespace quilo {
namespace avx512 {

using Row = __m512i;

constexpr int kRows = 10;

// The state as ten rows; row j is bytes 64 j .. 64 j + 63 of the state area.
struct Rows {
    Row r[kRows];
};

// S_BOX_4 = 1 0 5 6 C 9 2 8 A 7 3 F E B 4 D, the table of the S-layer shuffle.
alignas(16) inline constexpr uint8_t kSbox[16] = {
    0x01, 0x00, 0x05, 0x06, 0x0C, 0x09, 0x02, 0x08, 0x0A, 0x07, 0x03, 0x0F, 0x0E, 0x0B, 0x04, 0x0D,
};

// Word move of row j as one byte permutation: output byte 16 t + n takes input
// byte 16 PI[4j+t] + 8 ((n / 8) ^ ALPHA[4j+t]) + ((n % 8) - RHO[j]) mod 8.
alignas(64) inline constexpr uint8_t kWordMove[kRows][64] = {
    // Row 0: words 2 3 0 1, halves swapped, turned right by 4 nibbles.
    {44, 45, 46, 47, 40, 41, 42, 43, 36, 37, 38, 39, 32, 33, 34, 35,
     60, 61, 62, 63, 56, 57, 58, 59, 52, 53, 54, 55, 48, 49, 50, 51,
     12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3,
     28, 29, 30, 31, 24, 25, 26, 27, 20, 21, 22, 23, 16, 17, 18, 19},
    // Row 1: words 1 0 3 2, turned right by 1 nibble.
    {23, 16, 17, 18, 19, 20, 21, 22, 31, 24, 25, 26, 27, 28, 29, 30,
     7, 0, 1, 2, 3, 4, 5, 6, 15, 8, 9, 10, 11, 12, 13, 14,
     55, 48, 49, 50, 51, 52, 53, 54, 63, 56, 57, 58, 59, 60, 61, 62,
     39, 32, 33, 34, 35, 36, 37, 38, 47, 40, 41, 42, 43, 44, 45, 46},
    // Row 2: words 3 2 1 0, turned right by 3 nibbles.
    {53, 54, 55, 48, 49, 50, 51, 52, 61, 62, 63, 56, 57, 58, 59, 60,
     37, 38, 39, 32, 33, 34, 35, 36, 45, 46, 47, 40, 41, 42, 43, 44,
     21, 22, 23, 16, 17, 18, 19, 20, 29, 30, 31, 24, 25, 26, 27, 28,
     5, 6, 7, 0, 1, 2, 3, 4, 13, 14, 15, 8, 9, 10, 11, 12},
    // Row 3: words 3 2 1 0, halves swapped, not turned.
    {56, 57, 58, 59, 60, 61, 62, 63, 48, 49, 50, 51, 52, 53, 54, 55,
     40, 41, 42, 43, 44, 45, 46, 47, 32, 33, 34, 35, 36, 37, 38, 39,
     24, 25, 26, 27, 28, 29, 30, 31, 16, 17, 18, 19, 20, 21, 22, 23,
     8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7},
    // Row 4: words 1 0 3 2, halves swapped, turned right by 7 nibbles.
    {25, 26, 27, 28, 29, 30, 31, 24, 17, 18, 19, 20, 21, 22, 23, 16,
     9, 10, 11, 12, 13, 14, 15, 8, 1, 2, 3, 4, 5, 6, 7, 0,
     57, 58, 59, 60, 61, 62, 63, 56, 49, 50, 51, 52, 53, 54, 55, 48,
     41, 42, 43, 44, 45, 46, 47, 40, 33, 34, 35, 36, 37, 38, 39, 32},
    // Row 5: the identity; the move leaves this row alone and never reads it.
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
     32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
     48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63},
    // Row 6: words 0 1 2 3, halves of the odd words swapped, turned right by 5.
    {3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10,
     27, 28, 29, 30, 31, 24, 25, 26, 19, 20, 21, 22, 23, 16, 17, 18,
     35, 36, 37, 38, 39, 32, 33, 34, 43, 44, 45, 46, 47, 40, 41, 42,
     59, 60, 61, 62, 63, 56, 57, 58, 51, 52, 53, 54, 55, 48, 49, 50},
    // Row 7: words 2 3 0 1, halves of the odd words swapped, turned right by 3.
    {37, 38, 39, 32, 33, 34, 35, 36, 45, 46, 47, 40, 41, 42, 43, 44,
     61, 62, 63, 56, 57, 58, 59, 60, 53, 54, 55, 48, 49, 50, 51, 52,
     5, 6, 7, 0, 1, 2, 3, 4, 13, 14, 15, 8, 9, 10, 11, 12,
     29, 30, 31, 24, 25, 26, 27, 28, 21, 22, 23, 16, 17, 18, 19, 20},
    // Row 8: words 2 3 0 1, halves of the even words swapped, turned right by 5.
    {43, 44, 45, 46, 47, 40, 41, 42, 35, 36, 37, 38, 39, 32, 33, 34,
     51, 52, 53, 54, 55, 48, 49, 50, 59, 60, 61, 62, 63, 56, 57, 58,
     11, 12, 13, 14, 15, 8, 9, 10, 3, 4, 5, 6, 7, 0, 1, 2,
     19, 20, 21, 22, 23, 16, 17, 18, 27, 28, 29, 30, 31, 24, 25, 26},
    // Row 9: words 0 1 2 3, halves of the even words swapped, turned right by 1.
    {15, 8, 9, 10, 11, 12, 13, 14, 7, 0, 1, 2, 3, 4, 5, 6,
     23, 16, 17, 18, 19, 20, 21, 22, 31, 24, 25, 26, 27, 28, 29, 30,
     47, 40, 41, 42, 43, 44, 45, 46, 39, 32, 33, 34, 35, 36, 37, 38,
     55, 48, 49, 50, 51, 52, 53, 54, 63, 56, 57, 58, 59, 60, 61, 62},
};

// The round constant is added to row 0 before its move rather than after:
// it then rides in the linear layer's last XOR for row 0, off the longest
// path of the round. The move takes bytes 40 .. 47 of row 0 to bytes
// 4 .. 7, 0 .. 3 of word 0, so each entry is a whole row, zero but for the
// hexadecimal digits of RC[i] there in that order (digits 5 .. 8, then
// 1 .. 4); being a whole aligned row, it is an XOR operand read straight
// from memory, with no shuffle to place it.
struct RoundConstantRow {
    uint8_t before[40];
    uint8_t digits[8];
    uint8_t after[16];
};
static_assert(sizeof(RoundConstantRow) == 64, "a round constant is one row");
alignas(64) inline constexpr RoundConstantRow kRoundConstants[40] = {
    {{}, {0x7, 0xD, 0x6, 0x9, 0x2, 0xC, 0x3, 0x8}, {}},  // RC[0] = 0x2C387D69
    {{}, {0xC, 0x9, 0xD, 0xD, 0x9, 0x8, 0x8, 0xC}, {}},  // RC[1] = 0x988CC9DD
    {{}, {0xA, 0x1, 0xB, 0x5, 0xF, 0x0, 0xE, 0x4}, {}},  // RC[2] = 0xF0E4A1B5
    {{}, {0x7, 0x0, 0x6, 0x4, 0x2, 0x1, 0x3, 0x5}, {}},  // RC[3] = 0x21357064
    {{}, {0xD, 0x2, 0xC, 0x6, 0x8, 0x3, 0x9, 0x7}, {}},  // RC[4] = 0x8397D2C6
    {{}, {0x9, 0x6, 0x8, 0x2, 0xC, 0x7, 0xD, 0x3}, {}},  // RC[5] = 0xC7D39682
    {{}, {0x1, 0xE, 0x0, 0xA, 0x4, 0xF, 0x5, 0xB}, {}},  // RC[6] = 0x4F5B1E0A
    {{}, {0x0, 0xF, 0x1, 0xB, 0x5, 0xE, 0x4, 0xA}, {}},  // RC[7] = 0x5E4A0F1B
    {{}, {0x2, 0xD, 0x3, 0x9, 0x7, 0xC, 0x6, 0x8}, {}},  // RC[8] = 0x7C682D39
    {{}, {0x6, 0x8, 0x7, 0xC, 0x3, 0x9, 0x2, 0xD}, {}},  // RC[9] = 0x392D687C
    {{}, {0xE, 0x2, 0xF, 0x6, 0xB, 0x3, 0xA, 0x7}, {}},  // RC[10] = 0xB3A7E2F6
    {{}, {0xF, 0x6, 0xE, 0x2, 0xA, 0x7, 0xB, 0x3}, {}},  // RC[11] = 0xA7B3F6E2
    {{}, {0xD, 0xF, 0xC, 0xB, 0x8, 0xE, 0x9, 0xA}, {}},  // RC[12] = 0x8E9ADFCB
    {{}, {0x8, 0xD, 0x9, 0x9, 0xD, 0xC, 0xC, 0x8}, {}},  // RC[13] = 0xDCC88D99
    {{}, {0x2, 0x9, 0x3, 0xD, 0x7, 0x8, 0x6, 0xC}, {}},  // RC[14] = 0x786C293D
    {{}, {0x6, 0x1, 0x7, 0x5, 0x3, 0x0, 0x2, 0x4}, {}},  // RC[15] = 0x30246175
    {{}, {0xF, 0x0, 0xE, 0x4, 0xA, 0x1, 0xB, 0x5}, {}},  // RC[16] = 0xA1B5F0E4
    {{}, {0xD, 0x3, 0xC, 0x7, 0x8, 0x2, 0x9, 0x6}, {}},  // RC[17] = 0x8296D3C7
    {{}, {0x9, 0x4, 0x8, 0x0, 0xC, 0x5, 0xD, 0x1}, {}},  // RC[18] = 0xC5D19480
    {{}, {0x1, 0xB, 0x0, 0xF, 0x4, 0xA, 0x5, 0xE}, {}},  // RC[19] = 0x4A5E1B0F
    {{}, {0x0, 0x4, 0x1, 0x0, 0x5, 0x5, 0x4, 0x1}, {}},  // RC[20] = 0x55410410
    {{}, {0x3, 0xA, 0x2, 0xE, 0x6, 0xB, 0x7, 0xF}, {}},  // RC[21] = 0x6B7F3A2E
    {{}, {0x4, 0x6, 0x5, 0x2, 0x1, 0x7, 0x0, 0x3}, {}},  // RC[22] = 0x17034652
    {{}, {0xB, 0xE, 0xA, 0xA, 0xE, 0xF, 0xF, 0xB}, {}},  // RC[23] = 0xEFFBBEAA
    {{}, {0x4, 0xE, 0x5, 0xA, 0x1, 0xF, 0x0, 0xB}, {}},  // RC[24] = 0x1F0B4E5A
    {{}, {0xA, 0xE, 0xB, 0xA, 0xF, 0xF, 0xE, 0xB}, {}},  // RC[25] = 0xFFEBAEBA
    {{}, {0x6, 0xE, 0x7, 0xA, 0x3, 0xF, 0x2, 0xB}, {}},  // RC[26] = 0x3F2B6E7A
    {{}, {0xE, 0xE, 0xF, 0xA, 0xB, 0xF, 0xA, 0xB}, {}},  // RC[27] = 0xBFABEEFA
    {{}, {0xE, 0xF, 0xF, 0xB, 0xB, 0xE, 0xA, 0xA}, {}},  // RC[28] = 0xBEAAEFFB
    {{}, {0xE, 0xD, 0xF, 0x9, 0xB, 0xC, 0xA, 0x8}, {}},  // RC[29] = 0xBCA8EDF9
    {{}, {0xE, 0x8, 0xF, 0xC, 0xB, 0x9, 0xA, 0xD}, {}},  // RC[30] = 0xB9ADE8FC
    {{}, {0xE, 0x3, 0xF, 0x7, 0xB, 0x2, 0xA, 0x6}, {}},  // RC[31] = 0xB2A6E3F7
    {{}, {0xF, 0x4, 0xE, 0x0, 0xA, 0x5, 0xB, 0x1}, {}},  // RC[32] = 0xA5B1F4E0
    {{}, {0xD, 0xA, 0xC, 0xE, 0x8, 0xB, 0x9, 0xF}, {}},  // RC[33] = 0x8B9FDACE
    {{}, {0x8, 0x6, 0x9, 0x2, 0xD, 0x7, 0xC, 0x3}, {}},  // RC[34] = 0xD7C38692
    {{}, {0x3, 0xE, 0x2, 0xA, 0x6, 0xF, 0x7, 0xB}, {}},  // RC[35] = 0x6F7B3E2A
    {{}, {0x4, 0xF, 0x5, 0xB, 0x1, 0xE, 0x0, 0xA}, {}},  // RC[36] = 0x1E0A4F5B
    {{}, {0xA, 0xC, 0xB, 0x8, 0xF, 0xD, 0xE, 0x9}, {}},  // RC[37] = 0xFDE9ACB8
    {{}, {0x6, 0xB, 0x7, 0xF, 0x3, 0xA, 0x2, 0xE}, {}},  // RC[38] = 0x3A2E6B7F
    {{}, {0xE, 0x5, 0xF, 0x1, 0xB, 0x4, 0xA, 0x0}, {}},  // RC[39] = 0xB4A0E5F1
};

// The S-box and the move indices, loaded into registers once per call.
struct Constants {
    Row sbox;          // S_BOX_4 in each 128-bit lane
    Row move[kRows];   // kWordMove; move[5] is never used
};

QA_INLINE Row load_row(const uint8_t *p) { return _mm512_load_si512(p); }  // p is 64-byte aligned

// The state may sit at any address (engine.h): unaligned moves, which cost
// nothing more when it happens to be aligned.
QA_INLINE Row load_state_row(const uint8_t *p) { return _mm512_loadu_si512(p); }
QA_INLINE void store_state_row(uint8_t *p, Row r) { _mm512_storeu_si512(p, r); }

// zmm16-31 zeroed (the 128-bit form clears the whole register).
QA_INLINE void clear_upper_registers() {
    __asm__ __volatile__(
        "vpxord %%xmm16, %%xmm16, %%xmm16; vpxord %%xmm17, %%xmm17, %%xmm17;"
        "vpxord %%xmm18, %%xmm18, %%xmm18; vpxord %%xmm19, %%xmm19, %%xmm19;"
        "vpxord %%xmm20, %%xmm20, %%xmm20; vpxord %%xmm21, %%xmm21, %%xmm21;"
        "vpxord %%xmm22, %%xmm22, %%xmm22; vpxord %%xmm23, %%xmm23, %%xmm23;"
        "vpxord %%xmm24, %%xmm24, %%xmm24; vpxord %%xmm25, %%xmm25, %%xmm25;"
        "vpxord %%xmm26, %%xmm26, %%xmm26; vpxord %%xmm27, %%xmm27, %%xmm27;"
        "vpxord %%xmm28, %%xmm28, %%xmm28; vpxord %%xmm29, %%xmm29, %%xmm29;"
        "vpxord %%xmm30, %%xmm30, %%xmm30; vpxord %%xmm31, %%xmm31, %%xmm31;"
        :
        :
        : "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23",
          "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
}

// Zeroes every vector register, which the last instructions of an engine
// call leave holding state and message nibbles: the caller's next lazy
// symbol binding would save them all to its stack. vzeroall takes zmm0-15.
QA_INLINE void clear_vector_registers() {
    _mm256_zeroall();
    clear_upper_registers();
}

QA_INLINE Constants load_constants() {
    Constants c;
    c.sbox = _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i *>(kSbox)));
    for (int j = 0; j < kRows; ++j) {
        c.move[j] = load_row(kWordMove[j]);
    }
    return c;
}

QA_INLINE Row xor2(Row a, Row b) { return _mm512_xor_si512(a, b); }
QA_INLINE Row xor3(Row a, Row b, Row c) { return _mm512_ternarylogic_epi64(a, b, c, 0x96); }

// S-layer: every nibble byte x becomes S_BOX_4[x]. The shuffle reads the
// table from a register; the state only ever serves as the index, and its
// bytes stay below 16, so no byte is zeroed.
QA_INLINE Row s_layer(Row x, Row sbox) { return _mm512_shuffle_epi8(sbox, x); }

QA_INLINE Row round_constant(const RoundConstantRow &rc) { return _mm512_load_si512(&rc); }

// Linear layer (xor3_network.h), with the round constant `rc` added to new
// row 0 in its last XOR. The new rows go to `out`.
QA_INLINE void linear_layer(const Row r[kRows], Row rc, Row out[kRows]) {
    quilo::linear_layer_xor3(
        r, out, [](Row a, Row b) { return xor2(a, b); }, [](Row a, Row b, Row c) { return xor3(a, b, c); },
        [rc](Row s26, Row s078) { return xor3(s26, s078, rc); });
}

// Word move: PI, ALPHA and RHO of a row are together one fixed byte
// permutation of its 64 bytes, a single vpermb. Row 5 does not move.
QA_INLINE Row word_move(Row x, Row index) { return _mm512_permutexvar_epi8(index, x); }

// One round: S-layer, linear layer (with the round constant), word move.
QA_INLINE void round(Rows &s, const Constants &c, const RoundConstantRow &rc) {
    Row sub[kRows], mixed[kRows];
    for (int j = 0; j < kRows; ++j) {
        sub[j] = s_layer(s.r[j], c.sbox);
    }
    linear_layer(sub, round_constant(rc), mixed);
    for (int j = 0; j < kRows; ++j) {
        s.r[j] = j == 5 ? mixed[j] : word_move(mixed[j], c.move[j]);
    }
}

// The 40-round permutation, kept rolled: one round is already 37 vector
// operations with enough independent work to fill the machine.
QA_INLINE void permutation(Rows &s, const Constants &c) {
#pragma GCC unroll 1
    for (int i = 0; i < 40; ++i) {
        round(s, c, kRoundConstants[i]);
    }
}

// Nibble expansion of 32 message bytes into the 64 nibble bytes of one row:
// byte b goes to bytes 2 i (b >> 4) and 2 i + 1 (b & 15), which is the state's
// order since words are read big-endian, most significant nibble first.
QA_INLINE Row expand32(const uint8_t *bytes) {
    const Row wide = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes)));
    const Row high = _mm512_srli_epi16(wide, 4);  // b >> 4 in the even byte
    const Row low = _mm512_slli_epi16(wide, 8);   // b in the odd byte
    // Bit by bit: the low nibble of the odd byte from `low`, all else from `high`.
    return _mm512_ternarylogic_epi64(_mm512_set1_epi16(0x0F00), low, high, 0xCA);
}

}  // namespace avx512
}  // namespace quilo

#endif  // QUILO_LIBQUILO_AVX512_ROUND_H
