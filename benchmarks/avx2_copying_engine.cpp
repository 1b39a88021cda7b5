// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx2 engine as it was before: the fast library's round, which builds
// the next state in a second variable and assigns all of it back every
// round, and its loops over the state left to the optimiser. Kept here
// unchanged, compiled as the engine is, so that one benchmark process can
// time both; the absorb loops and the register clearing are the engine's.
#include <string.h>

#include "avx2_copying_engine.h"
#include "dispatch.h"
#include "nibble_form.h"
#include "round.h"
#include "wipe.h"

namespace {

// The round with its copy.
QL_INLINE void copying_round(ql::State &s, const ql::Constants &c, const uint8_t *rc) {
    ql::State n;
    ql::half_round<0>(n, s, c);
    ql::half_round<1>(n, s, c);
    ql::add_round_constant(n, rc);
    s = n;
}

QL_INLINE void copying_p40(ql::State &s, const ql::Constants &c) {
#pragma GCC unroll 1
    for (const uint8_t(*rc)[32] = ql_rc256; rc != ql_rc256 + 40; ++rc) {
        copying_round(s, c, *rc);
    }
}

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

QL_INLINE void clear_vector_registers_after_copies() {
    _mm256_zeroall();
    if (quilo::has_upper_vector_registers()) {
        quilo::clear_upper_vector_registers();
    }
}

void init(uint8_t *state) { memset(state, 0, quilo::kStateBytes); }

template <int R>
void absorb_rate(uint8_t *state, const uint8_t *data, size_t blocks) {
    const ql::Constants c = ql::load_constants();
    ql::State s;
    load_state(s, state);
    for (size_t m = 0; m < blocks; ++m, data += R) {
        ql::absorb<R / 32>(s, data, c.nibbles);
        copying_p40(s, c);
    }
    store_state(state, s);
    quilo::wipe(&s, sizeof s);
    clear_vector_registers_after_copies();
}

void permute(uint8_t *state) {
    const ql::Constants c = ql::load_constants();
    ql::State s;
    load_state(s, state);
    copying_p40(s, c);
    store_state(state, s);
    quilo::wipe(&s, sizeof s);
    _mm256_zeroall();
}

void extract(const uint8_t *state, uint8_t *out, size_t bytes) {
    for (size_t m = 0; m < bytes / 16; ++m) {
        ql::pack16(ql::loadu(state + 32 * m), out + 16 * m);
    }
    _mm256_zeroall();
}

}  // namespace

namespace quilo_bench {
const quilo::Engine engine_avx2_copying = {
    "avx2-copying", init,
    quilo::absorb_by_rate<absorb_rate<192>, absorb_rate<128>, absorb_rate<64>>, permute, extract};
}  // namespace quilo_bench
