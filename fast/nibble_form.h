// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The nibble form: the 2560-bit state as 640 bytes, one nibble per byte in
// the state's nibble order, held in 20 vectors. State vector V(m) holds word
// 2m in its low lane and word 2m+1 in its high lane, so row j is V(2j),
// V(2j+1). Every byte stays below 16; the S-layer shuffle relies on it.
#ifndef QUILO_FAST_NIBBLE_FORM_H
#define QUILO_FAST_NIBBLE_FORM_H

#include "tables.h"
#include "vector_ops.h"

namespace ql {

constexpr int kStateVectors = 20;

struct State {
    vec v[kStateVectors];
};

QL_INLINE void clear(State &s) {
    for (int m = 0; m < kStateVectors; ++m) {
        s.v[m] = zero();
    }
}

// 0x0F in every byte: keeps one nibble per byte.
QL_INLINE vec nibble_mask() { return _mm256_set1_epi32(0x0F0F0F0F); }

// Nibble expansion: 32 message bytes become the 64 nibbles of four state
// words, high nibble of each byte first, words read big-endian.
QL_INLINE void expand32(const uint8_t *bytes, vec nibbles, vec &first, vec &second) {
    const vec b = loadu(bytes);
    const vec hi = andv(_mm256_srli_epi16(b, 4), nibbles);
    const vec lo = andv(b, nibbles);
    // Interleaving works per lane: x holds bytes 0 .. 7 and 16 .. 23, y the rest.
    const vec x = _mm256_unpacklo_epi8(hi, lo);
    const vec y = _mm256_unpackhi_epi8(hi, lo);
    first = _mm256_permute2x128_si256(x, y, 0x20);   // nibbles of bytes 0 .. 15
    second = _mm256_permute2x128_si256(x, y, 0x31);  // nibbles of bytes 16 .. 31
}

// XORs one block of `groups` x 32 bytes into V0 .. V(2 groups - 1).
template <int groups>
QL_INLINE void absorb(State &s, const uint8_t *block, vec nibbles) {
    for (int p = 0; p < groups; ++p) {
        vec first, second;
        expand32(block + 32 * p, nibbles, first, second);
        s.v[2 * p] = xorv(s.v[2 * p], first);
        s.v[2 * p + 1] = xorv(s.v[2 * p + 1], second);
    }
}

// Nibble packing: the two words of one state vector become 16 digest bytes,
// each word most significant byte first.
QL_INLINE void pack16(vec v, uint8_t *out) {
    // Even nibble bytes become the high nibbles; no bit crosses a byte since
    // every nibble byte is below 16.
    const vec high = _mm256_slli_epi16(shuffle(v, load(ql_pack_hi256)), 4);
    const vec bytes = orv(high, shuffle(v, load(ql_pack_lo256)));
    // Word 2m sits in bytes 0 .. 7 of lane 0, word 2m+1 in bytes 0 .. 7 of lane 1.
    const __m128i joined = _mm_unpacklo_epi64(_mm256_castsi256_si128(bytes),
                                              _mm256_extracti128_si256(bytes, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), joined);
}

}  // namespace ql

#endif  // QUILO_FAST_NIBBLE_FORM_H
