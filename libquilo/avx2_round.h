// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx2 engine's round and permutation: the fast library's S-layer,
// linear layer and word move, with every loop that indexes the state
// unrolled by pragma. g++ at -O2 leaves such loops rolled, and a state
// indexed by a loop counter has to live in memory: the round then loads and
// stores every row, on top of its spills. Unrolled, each compiler holds the
// state in vector values at -O2 as at -O3. Included only by the avx2 engine.
#ifndef QUILO_LIBQUILO_AVX2_ROUND_H
#define QUILO_LIBQUILO_AVX2_ROUND_H

#include "nibble_form.h"
#include "round.h"

namespace quilo {
namespace avx2 {

// The state may sit at any address (engine.h): unaligned moves, which cost
// nothing more when it happens to be aligned.
QL_INLINE void load_state(ql::State &s, const uint8_t *state) {
#pragma GCC unroll 20
    for (int m = 0; m < ql::kStateVectors; ++m) {
        s.v[m] = ql::loadu(state + 32 * m);
    }
}

QL_INLINE void store_state(uint8_t *state, const ql::State &s) {
#pragma GCC unroll 20
    for (int m = 0; m < ql::kStateVectors; ++m) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(state + 32 * m), s.v[m]);
    }
}

// XORs one block of `groups` x 32 bytes into V0 .. V(2 groups - 1).
template <int groups>
QL_INLINE void absorb_block(ql::State &s, const uint8_t *block, ql::vec nibbles) {
#pragma GCC unroll 6
    for (int p = 0; p < groups; ++p) {
        ql::vec first, second;
        ql::expand32(block + 32 * p, nibbles, first, second);
        s.v[2 * p] = ql::xorv(s.v[2 * p], first);
        s.v[2 * p + 1] = ql::xorv(s.v[2 * p + 1], second);
    }
}

// S-layer, linear layer and word move of one half of `s`, into `n`.
template <int half>
QL_INLINE void unrolled_half_round(ql::State &n, const ql::State &s, const ql::Constants &c) {
    ql::vec r[10];
#pragma GCC unroll 10
    for (int j = 0; j < 10; ++j) {
        r[j] = ql::s_layer(s.v[2 * j + half], c);
    }
    ql::linear_layer(r);
    ql::word_move<half>(n, r, c);
}

// One round from `from` into `to`; rc points at ql_rc256[i] for round i.
QL_INLINE void round_into(ql::State &to, const ql::State &from, const ql::Constants &c, const uint8_t *rc) {
    unrolled_half_round<0>(to, from, c);
    unrolled_half_round<1>(to, from, c);
    ql::add_round_constant(to, rc);
}

// The 40-round permutation of `s`, with `n` as room for the state between
// rounds. The fast library's round builds its output in a state of its own
// and assigns it back, 640 bytes copied every round wherever the compiler
// keeps the state in memory. Here the two states take turns, two rounds a
// pass (40 is even, so the result lands in `s`), and no round copies. The
// loop stays rolled, so each copy of it stays small.
QL_INLINE void p40(ql::State &s, ql::State &n, const ql::Constants &c) {
#pragma GCC unroll 1
    for (const uint8_t(*rc)[32] = ql_rc256; rc != ql_rc256 + 40; rc += 2) {
        round_into(n, s, c, rc[0]);
        round_into(s, n, c, rc[1]);
    }
}

}  // namespace avx2
}  // namespace quilo

#endif  // QUILO_LIBQUILO_AVX2_ROUND_H
