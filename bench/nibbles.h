// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Conversions between message or digest bytes and the nibble form.
#ifndef QUILO_BENCH_NIBBLES_H
#define QUILO_BENCH_NIBBLES_H

#include "simd.h"
#include "tables.h"

// Nibble expansion of 32 bytes into two state vectors: byte b becomes the
// nibble bytes 2b (its high nibble) and 2b + 1 (its low nibble), so every
// 8 bytes form one word, most significant byte first.
QB_INLINE void expand_nibbles(vec256 bytes, vec256 *first, vec256 *second) {
    const vec256 nib = nibble_mask();
    const vec256 high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nib);
    const vec256 low = _mm256_and_si256(bytes, nib);
    // Interleaving works within lanes: x holds bytes 0 .. 7 and 16 .. 23,
    // y bytes 8 .. 15 and 24 .. 31; the lane selections put them in order.
    const vec256 x = _mm256_unpacklo_epi8(high, low);
    const vec256 y = _mm256_unpackhi_epi8(high, low);
    *first = _mm256_permute2x128_si256(x, y, 0x20);
    *second = _mm256_permute2x128_si256(x, y, 0x31);
}

// XORs one group of 32 message bytes, group p of its block, into the two
// state vectors of words 4p .. 4p + 3.
QB_INLINE void absorb_group(vec256 v[20], int p, vec256 bytes) {
    vec256 first, second;
    expand_nibbles(bytes, &first, &second);
    v[2 * p] = xorv(v[2 * p], first);
    v[2 * p + 1] = xorv(v[2 * p + 1], second);
}

// XORs the first Groups groups of 32 bytes at `block` into the state.
template <int Groups>
QB_INLINE void absorb_block(vec256 v[20], const uint8_t *block) {
    for (int p = 0; p < Groups; ++p) {
        absorb_group(v, p, load_bytes(block + 32 * p));
    }
}

// Packs the word in one lane (16 nibble bytes) back into 8 bytes and stores
// them, most significant byte first, with one 8-byte store.
QB_INLINE void pack_word(vec128 word, vec128 pack_hi, vec128 pack_lo, uint8_t *out) {
    // Nibble bytes are below 16, so the 16-bit shift moves no bit into the
    // neighbouring byte: each even nibble becomes the high half of its byte.
    vec128 bytes = _mm_slli_epi16(_mm_shuffle_epi8(word, pack_hi), 4);
    bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(word, pack_lo));
    _mm_storel_epi64(reinterpret_cast<vec128 *>(out), bytes);
}

// Writes the words of v[0 .. Vectors - 1] to `out`, word 2m from lane 0 of
// v[m] and word 2m + 1 from lane 1.
template <int Vectors>
QB_INLINE void squeeze_words(const vec256 v[20], uint8_t *out) {
    const vec128 pack_hi = load_table128(PACK_HI128);
    const vec128 pack_lo = load_table128(PACK_LO128);
    for (int m = 0; m < Vectors; ++m) {
        pack_word(_mm256_castsi256_si128(v[m]), pack_hi, pack_lo, out + 16 * m);
        pack_word(_mm256_extracti128_si256(v[m], 1), pack_hi, pack_lo, out + 16 * m + 8);
    }
}

#endif  // QUILO_BENCH_NIBBLES_H
