// The mode of operation's pieces that both the one-message functions
// (hasher.cpp) and the many-message ones (many.cpp) use: lengths and rates,
// the checks of a hasher, buffering of whole bytes, padding, the squeeze.
// Nothing here touches an instruction set.
#ifndef QUILO_LIBQUILO_MODE_H
#define QUILO_LIBQUILO_MODE_H

#include <stddef.h>
#include <stdint.h>

#include "engine.h"
#include "quilo_hasher.h"

namespace quilo {

constexpr size_t kMaxRateBytes = 192;

inline bool valid_length(int32_t hashbitlen) {
    return hashbitlen == 512 || hashbitlen == 768 || hashbitlen == 1024;
}

// Block bytes: the rate is 2560 - 2 d bits.
inline size_t rate_bytes(int32_t hashbitlen) { return static_cast<size_t>(2560 - 2 * hashbitlen) / 8; }

// Whether `h` is a hasher that init set up, with fields this code can trust.
bool intact(const quilo_hasher *h);

// The first check every update makes; QUILO_OK means go on.
int32_t check_update(const quilo_hasher *h, const void *data, bool adds_bits);

// Appends `n` whole bytes to a byte-aligned hasher.
void absorb_bytes(quilo_hasher *h, const uint8_t *p, size_t n);

// Writes the padded last block(s) of a message whose last `bits` bits
// (below the rate, most significant bit first) are `bytes` into `tail`
// (room for two blocks) and returns how many blocks that is, 1 or 2.
size_t pad_tail(const uint8_t *bytes, size_t bits, size_t rate, uint8_t *tail);

// The digest from a state that has absorbed the padded message; Quilo-1024
// permutes `state` once more on the way.
void squeeze(const Engine &e, uint8_t *state, int32_t hashbitlen, uint8_t *digest);

}  // namespace quilo

#endif  // QUILO_LIBQUILO_MODE_H
