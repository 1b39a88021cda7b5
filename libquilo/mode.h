// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The mode of operation's pieces that both the one-message functions
// (hasher.cpp) and the many-message ones (many.cpp) use: lengths and rates,
// the hasher's fields, its checks, buffering of whole bytes, padding, the
// squeeze. Nothing here touches an instruction set.
//
// The caller's hasher may sit at any address, so it is never read or
// written through a member access, which would promise the type's
// alignment to the compiler: the small fields are copied in and out with
// memcpy, and the state and the block are reached as bytes.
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

// Where the caller's hasher keeps its state and its block.
inline uint8_t *state_of(quilo_hasher *h) { return reinterpret_cast<uint8_t *>(h) + offsetof(quilo_hasher, state_); }
inline uint8_t *block_of(quilo_hasher *h) { return reinterpret_cast<uint8_t *>(h) + offsetof(quilo_hasher, block_); }

// A hasher's small fields, copied out of it and back.
struct Fields {
    uint32_t magic;
    int32_t hashbitlen;
    uint32_t block_bits;
    uint8_t engine;  // an EngineId; kEngineCount for another machine's engine
};

Fields read_fields(const quilo_hasher *h);
void write_fields(quilo_hasher *h, const Fields &f);
void write_block_bits(quilo_hasher *h, uint32_t bits);

// Whether `f` are the fields of a hasher that init set up.
bool intact(const Fields &f);

// The first check every update makes; QUILO_OK means go on. Fills `f`.
int32_t check_update(const quilo_hasher *h, const void *data, bool adds_bits, Fields &f);

// Appends `n` whole bytes to a byte-aligned hasher whose fields are `f`;
// returns the bits now buffered, which it has also stored.
uint32_t absorb_bytes(quilo_hasher *h, const Fields &f, const uint8_t *p, size_t n);

// Writes the padded last block(s) of a message whose last `bits` bits
// (below the rate, most significant bit first) are `bytes` into `tail`
// (room for two blocks) and returns how many blocks that is, 1 or 2.
size_t pad_tail(const uint8_t *bytes, size_t bits, size_t rate, uint8_t *tail);

// The digest from a state that has absorbed the padded message; Quilo-1024
// permutes `state` once more on the way.
void squeeze(const Engine &e, uint8_t *state, int32_t hashbitlen, uint8_t *digest);

}  // namespace quilo

#endif  // QUILO_LIBQUILO_MODE_H
