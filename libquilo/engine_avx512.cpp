// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx512 engine: the nibble form of the avx2 engine, one row of the
// state (four words, 64 nibble bytes) per 512-bit register. The whole state,
// the S-box and the word-move indices then fit in the 32 registers, so a
// permutation runs without touching memory but for the round constants.
//
// A round is ten byte shuffles (S-layer), eighteen two- and three-input
// XORs (linear layer, round constant included) and nine byte permutations
// (word move); the round and its tables are in avx512_round.h, shared with
// the multi-state form (engine_avx512_many.cpp). Only these two files are
// built with AVX-512 (F, BW, VL, VBMI).
#include <immintrin.h>
#include <string.h>

#include "avx512_round.h"
#include "engine.h"
#include "xor3_network.h"
#include "wipe.h"

namespace {

using namespace quilo::avx512;

QA_INLINE void load_state(Rows &s, const uint8_t *state) {
    for (int j = 0; j < kRows; ++j) {
        s.r[j] = load_state_row(state + 64 * j);
    }
}

QA_INLINE void store_state(uint8_t *state, const Rows &s) {
    for (int j = 0; j < kRows; ++j) {
        store_state_row(state + 64 * j, s.r[j]);
    }
}

void init(uint8_t *state) { memset(state, 0, quilo::kStateBytes); }

// One loop per rate, so that the number of rows a block fills is a constant.
template <int R>
void absorb_rate(uint8_t *state, const uint8_t *data, size_t blocks) {
    const Constants c = load_constants();
    Rows s;
    load_state(s, state);
    for (size_t m = 0; m < blocks; ++m, data += R) {
        for (int j = 0; j < R / 32; ++j) {
            s.r[j] = xor2(s.r[j], expand32(data + 32 * j));
        }
        permutation(s, c);
    }
    store_state(state, s);
    quilo::wipe(&s, sizeof s);
    clear_vector_registers();
}


void permute(uint8_t *state) {
    const Constants c = load_constants();
    Rows s;
    load_state(s, state);
    permutation(s, c);
    store_state(state, s);
    quilo::wipe(&s, sizeof s);
    clear_vector_registers();
}

// Nibble packing, 32 digest bytes per row: each 16-bit pair of nibble bytes
// (first, second) becomes the byte first << 4 | second, then the low byte
// of every pair is kept.
void extract(const uint8_t *state, uint8_t *out, size_t bytes) {
    for (size_t done = 0; done < bytes; done += 32) {
        const Row v = load_state_row(state + 2 * done);
        const __m256i packed =
            _mm512_cvtepi16_epi8(_mm512_or_si512(_mm512_slli_epi16(v, 4), _mm512_srli_epi16(v, 8)));
        if (bytes - done >= 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + done), packed);
        } else {  // `bytes` is a multiple of 16: the last half row
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + done), _mm256_castsi256_si128(packed));
        }
    }
    clear_vector_registers();
}

}  // namespace

namespace quilo {
void clear_upper_vector_registers() { clear_upper_registers(); }

const Engine engine_avx512 = {"avx512", init,
                           absorb_by_rate<absorb_rate<192>, absorb_rate<128>, absorb_rate<64>>,
                           permute, extract};
}  // namespace quilo
