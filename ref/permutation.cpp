// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The Quilo permutation on 40 64-bit words, step by step as it is defined:
// S-layer, linear layer, word move, round constant; 40 rounds.
#include <string.h>

#include "quilo_ref_internal.h"
#include "tables.h"

namespace {

uint32_t rotr32(uint32_t h, int s) {
    // s is 0 for rows 3 and 5; a shift by 32 would be undefined.
    return s == 0 ? h : (h >> s) | (h << (32 - s));
}

}  // namespace

void s_layer(uint64_t state[QUILO_STATE_WORDS]) {
    for (int k = 0; k < QUILO_STATE_WORDS; ++k) {
        uint64_t w = state[k];
        uint64_t out = 0;
        for (int byte = 7; byte >= 0; --byte) {
            out = (out << 8) | S_BOX_8[(w >> (8 * byte)) & 0xFF];
        }
        state[k] = out;
    }
}

void apply_L(uint64_t state[QUILO_STATE_WORDS]) {
    // Every new row reads the old rows, so build the result apart first.
    uint64_t scratch[QUILO_STATE_WORDS] = {0};
    for (int r = 0; r < 10; ++r) {
        for (int n = 0; n < L_TERMS[r]; ++n) {
            const int old = L_ROWS[r][n];
            for (int t = 0; t < 4; ++t) {
                scratch[4 * r + t] ^= state[4 * old + t];
            }
        }
    }
    memcpy(state, scratch, sizeof scratch);
}

void word_move(uint64_t state[QUILO_STATE_WORDS]) {
    for (int j = 0; j < 10; ++j) {
        uint64_t row[4];
        memcpy(row, &state[4 * j], sizeof row);
        const int s = 4 * RHO[j];
        for (int t = 0; t < 4; ++t) {
            const int k = 4 * j + t;
            uint64_t x = row[PI[k]];
            if (ALPHA[k] != 0) {
                x = (x << 32) | (x >> 32);
            }
            const uint32_t hi = rotr32(static_cast<uint32_t>(x >> 32), s);
            const uint32_t lo = rotr32(static_cast<uint32_t>(x), s);
            state[k] = (static_cast<uint64_t>(hi) << 32) | lo;
        }
    }
}

void add_round_constant(uint64_t state[QUILO_STATE_WORDS], int round) {
    state[0] ^= static_cast<uint64_t>(RC[round]) << 32;
}

void quilo_round(uint64_t state[QUILO_STATE_WORDS], int round) {
    s_layer(state);
    apply_L(state);
    word_move(state);
    add_round_constant(state, round);
}

void quilo_p40(uint64_t state[QUILO_STATE_WORDS]) {
    for (int i = 0; i < 40; ++i) {
        quilo_round(state, i);
    }
}
