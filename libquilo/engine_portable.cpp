// Placeholder portable engine (state as 40 words), replaced by the
// bit-sliced engine.
#include <string.h>

#include "engine.h"
#include "quilo_ref_internal.h"

namespace {

uint64_t load_be64(const uint8_t *p) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w = (w << 8) | p[i];
    return w;
}

void init(uint8_t *state) { memset(state, 0, quilo::kStateBytes); }

void absorb(uint8_t *state, const uint8_t *data, size_t blocks, size_t rate_bytes) {
    uint64_t w[40];
    memcpy(w, state, sizeof w);
    for (size_t m = 0; m < blocks; ++m, data += rate_bytes) {
        for (size_t q = 0; q < rate_bytes / 8; ++q) w[q] ^= load_be64(data + 8 * q);
        quilo_p40(w);
    }
    memcpy(state, w, sizeof w);
}

void permute(uint8_t *state) {
    uint64_t w[40];
    memcpy(w, state, sizeof w);
    quilo_p40(w);
    memcpy(state, w, sizeof w);
}

void extract(const uint8_t *state, uint8_t *out, size_t bytes) {
    uint64_t w[40];
    memcpy(w, state, sizeof w);
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(w[i / 8] >> (56 - 8 * (i % 8)));
}

}  // namespace

namespace quilo {
const Engine engine_portable = {"portable", init, absorb, permute, extract};
}  // namespace quilo
