// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The few AVX2 operations the fast engine is made of, each behind a name
// that says what it does to the nibble form. Everything here inlines.
#ifndef QUILO_FAST_VECTOR_OPS_H
#define QUILO_FAST_VECTOR_OPS_H

#include <immintrin.h>
#include <stdint.h>

#define QL_INLINE inline __attribute__((always_inline))

namespace ql {

using vec = __m256i;

QL_INLINE vec load(const uint8_t *p) {  // p is 32-byte aligned
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(p));
}
QL_INLINE vec loadu(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
QL_INLINE vec zero() { return _mm256_setzero_si256(); }
QL_INLINE vec xorv(vec a, vec b) { return _mm256_xor_si256(a, b); }
QL_INLINE vec orv(vec a, vec b) { return _mm256_or_si256(a, b); }
QL_INLINE vec andv(vec a, vec b) { return _mm256_and_si256(a, b); }

// Byte n of each lane of the result is byte idx[n] of the same lane of
// `table`, or zero where idx[n] has its top bit set.
QL_INLINE vec shuffle(vec table, vec idx) { return _mm256_shuffle_epi8(table, idx); }

// The two 128-bit lanes (two state words) change places.
QL_INLINE vec swap_lanes(vec x) { return _mm256_permute2x128_si256(x, x, 0x01); }

// Each 64-bit element (eight nibbles, one per byte) rotated left by whole
// bytes: the half it holds turns right by `bytes` nibbles.
template <int bytes>
QL_INLINE vec rotl64_bytes(vec x) {
    return orv(_mm256_slli_epi64(x, 8 * bytes), _mm256_srli_epi64(x, 64 - 8 * bytes));
}

}  // namespace ql

#endif  // QUILO_FAST_VECTOR_OPS_H
