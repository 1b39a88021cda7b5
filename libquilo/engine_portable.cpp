// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The portable engine: plain 64-bit code for processors without AVX2, with
// the state held as bit planes (portable_planes.h) for the whole hash, so
// that the S-box is a circuit of logic gates rather than a table, and
// nothing the processor does depends on message or state bits
// (portable_round.h). Message words are turned into planes on absorb and
// back on extract.
#include <string.h>

#include "engine.h"
#include "portable_planes.h"
#include "portable_round.h"
#include "wipe.h"

namespace {

using quilo::portable::Row;

static_assert(sizeof(Row[10]) <= quilo::kStateBytes, "the planes fit in the state");

uint64_t load_be64(const uint8_t *p) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) {
        w = (w << 8) | p[i];
    }
    return w;
}

void store_be64(uint8_t *p, uint64_t w) {
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<uint8_t>(w >> (56 - 8 * i));
    }
}

void init(uint8_t *state) { memset(state, 0, quilo::kStateBytes); }

// One loop per rate, so that the number of rows a block fills is a constant.
template <size_t R>
void absorb_rate(uint8_t *state, const uint8_t *data, size_t blocks) {
    constexpr int kRows = static_cast<int>(R / 32);
    Row s[10];
    uint64_t w[4];
    memcpy(s, state, sizeof s);  // the state may sit at any address (engine.h)
    for (size_t m = 0; m < blocks; ++m, data += R) {
        for (int j = 0; j < kRows; ++j) {
            for (int t = 0; t < 4; ++t) {
                w[t] = load_be64(data + 32 * j + 8 * t);
            }
            s[j] = s[j] ^ quilo::portable::to_planes(w);
        }
        quilo::portable::p40(s);
    }
    memcpy(state, s, sizeof s);
    quilo::wipe(s, sizeof s);
    quilo::wipe(w, sizeof w);
}


void permute(uint8_t *state) {
    Row s[10];
    memcpy(s, state, sizeof s);
    quilo::portable::p40(s);
    memcpy(state, s, sizeof s);
    quilo::wipe(s, sizeof s);
}

// Whole rows are converted; of the last one only the words asked for are
// written (`bytes` is a multiple of 16, so a half row at most is left out).
void extract(const uint8_t *state, uint8_t *out, size_t bytes) {
    for (size_t j = 0; 32 * j < bytes; ++j) {
        Row r;
        memcpy(&r, state + sizeof(Row) * j, sizeof r);
        uint64_t w[4];
        quilo::portable::from_planes(r, w);
        for (size_t t = 0; t < 4 && 32 * j + 8 * t < bytes; ++t) {
            store_be64(out + 32 * j + 8 * t, w[t]);
        }
        quilo::wipe(&r, sizeof r);
        quilo::wipe(w, sizeof w);
    }
}

}  // namespace

namespace quilo {
const Engine engine_portable = {"portable", init,
                           absorb_by_rate<absorb_rate<192>, absorb_rate<128>, absorb_rate<64>>,
                           permute, extract};
}  // namespace quilo
