// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The few AVX2 operations the engine is made of, each named for what it
// does to the nibble-form state. Everything here is forced inline: the
// engine must keep its state in registers, and a call would spill it.
#ifndef QUILO_BENCH_SIMD_H
#define QUILO_BENCH_SIMD_H

#include <immintrin.h>
#include <stdint.h>

#define QB_INLINE static inline __attribute__((always_inline))

typedef __m256i vec256;
typedef __m128i vec128;

// A 32-byte table entry; the tables are 32-byte aligned.
QB_INLINE vec256 load_table(const uint8_t *p) {
    return _mm256_load_si256(reinterpret_cast<const vec256 *>(p));
}

// 32 message bytes at any alignment.
QB_INLINE vec256 load_bytes(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const vec256 *>(p));
}

QB_INLINE vec128 load_table128(const uint8_t *p) {
    return _mm_load_si128(reinterpret_cast<const vec128 *>(p));
}

QB_INLINE vec256 zero256() { return _mm256_setzero_si256(); }

QB_INLINE vec256 xorv(vec256 a, vec256 b) { return _mm256_xor_si256(a, b); }

QB_INLINE vec256 orv(vec256 a, vec256 b) { return _mm256_or_si256(a, b); }

// Byte i of the result is table[index[i]] within the same 128-bit lane
// (zero where the index byte has its top bit set).
QB_INLINE vec256 lookup(vec256 table, vec256 index) { return _mm256_shuffle_epi8(table, index); }

// Byte i of the result is v[mask[i]] within the same 128-bit lane.
QB_INLINE vec256 shuffle_bytes(vec256 v, vec256 mask) { return _mm256_shuffle_epi8(v, mask); }

// The two 128-bit lanes (two state words) change places.
QB_INLINE vec256 swap_lanes(vec256 v) { return _mm256_permute2x128_si256(v, v, 0x01); }

// The four 4-byte groups of each lane in reverse order (control 0x1B).
QB_INLINE vec256 reverse_quarters(vec256 v) { return _mm256_shuffle_epi32(v, 0x1B); }

// The two 8-byte halves of each lane exchanged (control 0x4E).
QB_INLINE vec256 swap_halves(vec256 v) { return _mm256_shuffle_epi32(v, 0x4E); }

// 0x0F in every byte: keeps one nibble per byte.
QB_INLINE vec256 nibble_mask() { return _mm256_set1_epi32(0x0F0F0F0F); }

#endif  // QUILO_BENCH_SIMD_H
