// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx2 engine: the fast library's nibble form, expansion, packing,
// S-layer and linear layer, in a permutation of its own (avx2_round.h) whose
// words sit in per-position layouts during a call; between calls the hasher
// keeps the state in the plain nibble form. Built with -mavx2 and nothing
// newer.
#include <string.h>

#include "avx2_round.h"
#include "avx2_vector_registers.h"
#include "engine.h"
#include "wipe.h"

namespace {

using quilo::avx2::clear_vector_registers;
using quilo::avx2::clear_vector_registers_after_copies;
using quilo::avx2::load_state;
using quilo::avx2::p40;
using quilo::avx2::store_state;

void init(uint8_t *state) { memset(state, 0, quilo::kStateBytes); }

// One loop per rate, so that the block size is a constant in each.
template <int R>
void absorb_rate(uint8_t *state, const uint8_t *data, size_t blocks) {
    const ql::Constants c = ql::load_constants();
    ql::State s, n;
    load_state(s, state);
    for (size_t m = 0; m < blocks; ++m, data += R) {
        quilo::avx2::absorb_block<R / 32>(s, data, c.nibbles);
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
