// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx2 engine: the fast library's nibble form, expansion, packing and
// half rounds, reused as they are, with the state kept in the hasher
// between calls. Only this file is built with -mavx2.
#include <string.h>

#include "dispatch.h"
#include "engine.h"
#include "nibble_form.h"
#include "round.h"
#include "wipe.h"

namespace {

// The state may sit at any address (engine.h): unaligned moves, which cost
// nothing more when it happens to be aligned.
QL_INLINE void load_state(ql::State &s, const uint8_t *state) {
    for (int m = 0; m < ql::kStateVectors; ++m) {
        s.v[m] = ql::loadu(state + 32 * m);
    }
}

QL_INLINE void store_state(uint8_t *state, const ql::State &s) {
    for (int m = 0; m < ql::kStateVectors; ++m) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(state + 32 * m), s.v[m]);
    }
}

// The last instructions of an engine call leave state and message bytes in
// the vector registers, and the caller's next lazy symbol binding would
// save them all to its stack: vzeroall zeroes the sixteen of AVX2.
QL_INLINE void clear_vector_registers() { _mm256_zeroall(); }

// On a processor with AVX-512 the C library copies in ymm16-31: the
// message's tail, copied into the padded block just before the last absorb,
// stays there. So absorb zeroes those too, by code built for AVX-512.
QL_INLINE void clear_vector_registers_after_copies() {
    _mm256_zeroall();
    if (quilo::has_upper_vector_registers()) {
        quilo::clear_upper_vector_registers();
    }
}

void init(uint8_t *state) { memset(state, 0, quilo::kStateBytes); }

// One round from `from` into `to`; rc points at ql_rc256[i] for round i.
QL_INLINE void round_into(ql::State &to, const ql::State &from, const ql::Constants &c, const uint8_t *rc) {
    ql::half_round<0>(to, from, c);
    ql::half_round<1>(to, from, c);
    ql::add_round_constant(to, rc);
}

// The 40-round permutation of `s`, with `n` as room for the state between
// rounds. The fast library's round builds its output in a state of its own
// and assigns it back: 640 bytes copied every round wherever the compiler
// keeps the state in memory (g++ at -O2 does). Here the two states take
// turns, two rounds a pass (40 is even, so the result lands in `s`), and no
// round copies. `n` gets no wipe, as the round's own state got none: it
// lives in registers and spill slots, which a wipe of it would not reach.
// The loop stays rolled, so each copy stays small.
QL_INLINE void p40(ql::State &s, ql::State &n, const ql::Constants &c) {
#pragma GCC unroll 1
    for (const uint8_t(*rc)[32] = ql_rc256; rc != ql_rc256 + 40; rc += 2) {
        round_into(n, s, c, rc[0]);
        round_into(s, n, c, rc[1]);
    }
}

// One loop per rate, so that the block size is a constant in each.
template <int R>
void absorb_rate(uint8_t *state, const uint8_t *data, size_t blocks) {
    const ql::Constants c = ql::load_constants();
    ql::State s, n;
    load_state(s, state);
    for (size_t m = 0; m < blocks; ++m, data += R) {
        ql::absorb<R / 32>(s, data, c.nibbles);
        p40(s, n, c);
    }
    store_state(state, s);
    quilo::wipe(&s, sizeof s);
    clear_vector_registers_after_copies();
}


void permute(uint8_t *state) {
    const ql::Constants c = ql::load_constants();
    ql::State s, n;
    load_state(s, state);
    p40(s, n, c);
    store_state(state, s);
    quilo::wipe(&s, sizeof s);
    clear_vector_registers();
}

void extract(const uint8_t *state, uint8_t *out, size_t bytes) {
    for (size_t m = 0; m < bytes / 16; ++m) {
        ql::pack16(ql::loadu(state + 32 * m), out + 16 * m);
    }
    clear_vector_registers();
}

}  // namespace

namespace quilo {
const Engine engine_avx2 = {"avx2", init,
                           absorb_by_rate<absorb_rate<192>, absorb_rate<128>, absorb_rate<64>>,
                           permute, extract};
}  // namespace quilo
