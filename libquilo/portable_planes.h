// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The bit-plane form of the portable engine: where each nibble of a row
// sits, and the conversions between state words and planes.
//
// A row (four words, 64 nibbles) is four 64-bit planes; plane k holds bit k
// of every nibble. Nibble p (0 .. 7, counted from the least significant) of
// half h (0 low, 1 high) of word t is bit 8 p + kCode[t][h] of each plane.
// The byte number is thus the nibble's place within its half, so turning
// the halves by RHO nibbles is one rotation of the plane by 8 RHO bits, and
// the gather of words and the swap of halves only move bits within bytes.
// kCode is the numbering of word and half for which those moves cost least
// (71 operations a plane over the ten rows; the plain order 2 t + h needs
// 86), found by trying all 8! numberings.
#ifndef QUILO_LIBQUILO_PORTABLE_PLANES_H
#define QUILO_LIBQUILO_PORTABLE_PLANES_H

#include <stdint.h>

namespace quilo {
namespace portable {

// The bit within each byte of a plane that holds word t, half h.
constexpr int kCode[4][2] = {{2, 7}, {3, 6}, {5, 0}, {4, 1}};

// One row in bit planes.
struct Row {
    uint64_t p[4];
};

inline Row operator^(const Row &a, const Row &b) {
    return Row{{a.p[0] ^ b.p[0], a.p[1] ^ b.p[1], a.p[2] ^ b.p[2], a.p[3] ^ b.p[3]}};
}

// The mask with byte value b in all eight bytes.
constexpr uint64_t bytes(uint64_t b) { return b * 0x0101010101010101u; }

// Rotation right by s, 0 < s < 64 (every caller passes a constant).
inline uint64_t rotr(uint64_t x, int s) { return (x >> s) | (x << (64 - s)); }

// Exchanges bit i and bit i + d of x for every bit i set in m.
inline uint64_t delta_swap(uint64_t x, int d, uint64_t m) {
    const uint64_t t = ((x >> d) ^ x) & m;
    return x ^ t ^ (t << d);
}

// Exchanges bit i + d of a with bit i of b for every bit i set in m.
inline void cross_swap(uint64_t &a, uint64_t &b, int d, uint64_t m) {
    const uint64_t t = ((a >> d) ^ b) & m;
    b ^= t;
    a ^= t << d;
}

// Bit 32 h + 4 p + k of a word to bit 8 p + 4 h + k: nibble p of each half
// into byte p, low half's nibble below. Three exchanges of address bits,
// each moving h one place down.
inline uint64_t interleave_halves(uint64_t x) {
    x = delta_swap(x, 16, 0x00000000FFFF0000u);  // address bits 4 and 5
    x = delta_swap(x, 8, 0x0000FF000000FF00u);   // address bits 3 and 4
    x = delta_swap(x, 4, 0x00F000F000F000F0u);   // address bits 2 and 3
    return x;
}

inline uint64_t separate_halves(uint64_t x) {
    x = delta_swap(x, 4, 0x00F000F000F000F0u);
    x = delta_swap(x, 8, 0x0000FF000000FF00u);
    x = delta_swap(x, 16, 0x00000000FFFF0000u);
    return x;
}

// Within each byte, bit 4 h + t to bit kCode[t][h]: four groups of bits,
// each moved by its own distance.
inline uint64_t to_code(uint64_t x) {
    return ((x << 3) & bytes(0xA0))     // 4 -> 7, 2 -> 5
           | ((x << 2) & bytes(0x0C))   // 0 -> 2, 1 -> 3
           | ((x << 1) & bytes(0x50))   // 3 -> 4, 5 -> 6
           | ((x >> 6) & bytes(0x03));  // 6 -> 0, 7 -> 1
}

inline uint64_t from_code(uint64_t x) {
    return ((x >> 2) & bytes(0x03))     // 2 -> 0, 3 -> 1
           | ((x >> 3) & bytes(0x14))   // 5 -> 2, 7 -> 4
           | ((x >> 1) & bytes(0x28))   // 4 -> 3, 6 -> 5
           | ((x << 6) & bytes(0xC0));  // 0 -> 6, 1 -> 7
}

// Exchanges the word number of the four words with the bit number within
// each nibble (address bits 0 and 1): afterwards word k holds bit k of the
// nibbles, bit 4 h + t of byte p coming from word t. Its own inverse.
inline void transpose_nibbles(uint64_t x[4]) {
    cross_swap(x[0], x[1], 1, bytes(0x55));  // word bit 0 with address bit 0
    cross_swap(x[2], x[3], 1, bytes(0x55));
    cross_swap(x[0], x[2], 2, bytes(0x33));  // word bit 1 with address bit 1
    cross_swap(x[1], x[3], 2, bytes(0x33));
}

// Four words of a row to its planes.
inline Row to_planes(const uint64_t w[4]) {
    uint64_t x[4];
    for (int t = 0; t < 4; ++t) {
        x[t] = interleave_halves(w[t]);
    }
    transpose_nibbles(x);
    return Row{{to_code(x[0]), to_code(x[1]), to_code(x[2]), to_code(x[3])}};
}

// A row's planes back to its four words.
inline void from_planes(const Row &r, uint64_t w[4]) {
    uint64_t x[4];
    for (int k = 0; k < 4; ++k) {
        x[k] = from_code(r.p[k]);
    }
    transpose_nibbles(x);
    for (int t = 0; t < 4; ++t) {
        w[t] = separate_halves(x[t]);
    }
}

}  // namespace portable
}  // namespace quilo

#endif  // QUILO_LIBQUILO_PORTABLE_PLANES_H
