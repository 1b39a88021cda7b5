// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The mode of operation, above the engines: buffering of partial blocks,
// the bit-level rule for updates, padding, and the squeeze. Nothing here
// touches an instruction set. The caller's hasher may sit at any address
// (mode.h).
#include <stddef.h>
#include <string.h>

#include "dispatch.h"
#include "hasher_internal.h"
#include "mode.h"
#include "quilo_hasher.h"
#include "wipe.h"

namespace quilo {
namespace {

// Programs built against quilo_hasher.h embed the hasher's size and
// alignment, which libquilo.so.1's symbols (and the Debian symbols file)
// do not show: changing either needs a new SONAME.
static_assert(sizeof(quilo_hasher) == 896, "the hasher's size is part of the ABI");
static_assert(alignof(quilo_hasher) == alignof(uint32_t), "the hasher promises no wider alignment");
static_assert(sizeof(quilo_hasher{}.state_) == kStateBytes, "every engine's state fits");

constexpr uint32_t kMagic = 0x514C4F48;  // "QLOH"

// The caller's hasher as bytes, and where its fields start.
const uint8_t *bytes_at(const quilo_hasher *h, size_t offset) {
    return reinterpret_cast<const uint8_t *>(h) + offset;
}
uint8_t *bytes_at(quilo_hasher *h, size_t offset) { return reinterpret_cast<uint8_t *>(h) + offset; }

// The EngineId a hasher's recorded engine number stands for in this
// process, or kEngineCount (never usable) for another machine's engine.
uint8_t engine_of_stored(uint8_t stored) {
    uint8_t id = kEngineCount;
    for (uint8_t i = 0; i < kEngineCount; ++i) {
        id = kStoredEngines[i] == stored ? i : id;
    }
    return id;
}

}  // namespace

Fields read_fields(const quilo_hasher *h) {
    Fields f;
    memcpy(&f.magic, bytes_at(h, offsetof(quilo_hasher, magic_)), sizeof f.magic);
    memcpy(&f.hashbitlen, bytes_at(h, offsetof(quilo_hasher, hashbitlen_)), sizeof f.hashbitlen);
    memcpy(&f.block_bits, bytes_at(h, offsetof(quilo_hasher, block_bits_)), sizeof f.block_bits);
    uint8_t stored;
    memcpy(&stored, bytes_at(h, offsetof(quilo_hasher, engine_)), sizeof stored);
    f.engine = engine_of_stored(stored);
    return f;
}

void write_fields(quilo_hasher *h, const Fields &f) {
    memcpy(bytes_at(h, offsetof(quilo_hasher, magic_)), &f.magic, sizeof f.magic);
    memcpy(bytes_at(h, offsetof(quilo_hasher, hashbitlen_)), &f.hashbitlen, sizeof f.hashbitlen);
    memcpy(bytes_at(h, offsetof(quilo_hasher, block_bits_)), &f.block_bits, sizeof f.block_bits);
    const uint8_t stored = kStoredEngines[f.engine];
    memcpy(bytes_at(h, offsetof(quilo_hasher, engine_)), &stored, sizeof stored);
}

void write_block_bits(quilo_hasher *h, uint32_t bits) {
    memcpy(bytes_at(h, offsetof(quilo_hasher, block_bits_)), &bits, sizeof bits);
}

// A damaged hasher must never send the buffering out of its block.
bool intact(const Fields &f) {
    return f.magic == kMagic && valid_length(f.hashbitlen) && f.block_bits < 8 * rate_bytes(f.hashbitlen) &&
           engine_usable(f.engine);
}

int32_t check_update(const quilo_hasher *h, const void *data, bool adds_bits, Fields &f) {
    if (h == nullptr) {
        return QUILO_ERR_NULL;
    }
    f = read_fields(h);
    if (!intact(f)) {
        return QUILO_ERR_STATE;
    }
    if (data == nullptr && adds_bits) {
        return QUILO_ERR_NULL;
    }
    if (adds_bits && f.block_bits % 8 != 0) {
        return QUILO_ERR_PARTIAL_BYTE;
    }
    return QUILO_OK;
}

// Tops up the buffered block, absorbs whole blocks straight from `p`, and
// keeps the rest.
uint32_t absorb_bytes(quilo_hasher *h, const Fields &f, const uint8_t *p, size_t n) {
    const Engine &e = engine(static_cast<EngineId>(f.engine));
    const size_t rate = rate_bytes(f.hashbitlen);
    uint8_t *const state = state_of(h), *const block = block_of(h);
    size_t filled = f.block_bits / 8;
    if (filled > 0) {
        const size_t take = n < rate - filled ? n : rate - filled;
        memcpy(block + filled, p, take);
        filled += take;
        p += take;
        n -= take;
        if (filled < rate) {
            write_block_bits(h, static_cast<uint32_t>(8 * filled));
            return static_cast<uint32_t>(8 * filled);
        }
        e.absorb(state, block, 1, rate);
    }
    if (n >= rate) {
        const size_t blocks = n / rate;
        e.absorb(state, p, blocks, rate);
        p += blocks * rate;
        n -= blocks * rate;
    }
    if (n > 0) {
        memcpy(block, p, n);
    }
    write_block_bits(h, static_cast<uint32_t>(8 * n));
    return static_cast<uint32_t>(8 * n);
}

size_t pad_tail(const uint8_t *bytes, size_t bits, size_t rate, uint8_t *tail) {
    memset(tail, 0, 2 * rate);
    const size_t whole = bits / 8, partial = bits % 8;
    if (whole > 0) {  // the empty message may come with a null pointer
        memcpy(tail, bytes, whole);
    }
    if (partial != 0) {
        // Only the message bits at the top of the last byte count.
        tail[whole] = static_cast<uint8_t>(bytes[whole] & (0xFF00u >> partial));
    }
    // The padding: a 1 bit right after the message, zeros, and a 1 bit at
    // the end of the block; a message ending one bit short of the rate
    // fills its block with the first, so the last takes a block of its own.
    tail[whole] |= static_cast<uint8_t>(0x80u >> partial);
    const size_t blocks = bits == 8 * rate - 1 ? 2 : 1;
    tail[blocks * rate - 1] |= 0x01;
    return blocks;
}

void squeeze(const Engine &e, uint8_t *state, int32_t hashbitlen, uint8_t *digest) {
    // Quilo-1024 reads 64 bytes, permutes once more, and reads 64 more.
    if (hashbitlen == 1024) {
        e.extract(state, digest, 64);
        e.permute(state);
        e.extract(state, digest + 64, 64);
    } else {
        e.extract(state, digest, static_cast<size_t>(hashbitlen) / 8);
    }
}

namespace {

// Pads the last `bits` message bits into one or two blocks, absorbs them
// into `state` and squeezes the digest. Wipes its copy of the tail.
void finish(const Engine &e, uint8_t *state, const uint8_t *bytes, size_t bits,
            int32_t hashbitlen, uint8_t *digest) {
    const size_t rate = rate_bytes(hashbitlen);
    alignas(64) uint8_t tail[2 * kMaxRateBytes];
    e.absorb(state, tail, pad_tail(bytes, bits, rate, tail), rate);
    wipe(tail, sizeof tail);
    squeeze(e, state, hashbitlen, digest);
}

}  // namespace

int32_t hasher_init_on(quilo_hasher *h, int32_t hashbitlen, EngineId id) {
    if (h == nullptr) {
        return QUILO_ERR_NULL;
    }
    if (!valid_length(hashbitlen)) {
        return QUILO_ERR_HASHBITLEN;
    }
    // Every byte is set: no stale bytes of an earlier message stay behind.
    // The block, the fields and the reserved bytes follow the state.
    engine(id).init(state_of(h));
    memset(block_of(h), 0, sizeof(quilo_hasher) - offsetof(quilo_hasher, block_));
    write_fields(h, Fields{kMagic, hashbitlen, 0, id});
    return QUILO_OK;
}

int32_t hash_on(EngineId id, int32_t hashbitlen, const void *data, size_t len, uint8_t *digest) {
    if (digest == nullptr || (data == nullptr && len != 0)) {
        return QUILO_ERR_NULL;
    }
    if (!valid_length(hashbitlen)) {
        return QUILO_ERR_HASHBITLEN;
    }
    const Engine &e = engine(id);
    const size_t rate = rate_bytes(hashbitlen);
    const uint8_t *p = static_cast<const uint8_t *>(data);
    alignas(64) uint8_t state[kStateBytes];
    e.init(state);
    const size_t blocks = len / rate;
    if (blocks > 0) {
        e.absorb(state, p, blocks, rate);
    }
    finish(e, state, p + blocks * rate, 8 * (len - blocks * rate), hashbitlen, digest);
    wipe(state, sizeof state);
    return QUILO_OK;
}

}  // namespace quilo

// The exports.

int32_t quilo_hasher_init(quilo_hasher *h, int32_t hashbitlen) {
    return quilo::hasher_init_on(h, hashbitlen, quilo::active_engine());
}

int32_t quilo_hasher_update(quilo_hasher *h, const void *data, size_t len) {
    quilo::Fields f;
    const int32_t status = quilo::check_update(h, data, len != 0, f);
    if (status != QUILO_OK || len == 0) {
        return status;
    }
    quilo::absorb_bytes(h, f, static_cast<const uint8_t *>(data), len);
    return QUILO_OK;
}

int32_t quilo_hasher_update_bits(quilo_hasher *h, const void *data, uint64_t bitlen) {
    quilo::Fields f;
    const int32_t status = quilo::check_update(h, data, bitlen != 0, f);
    if (status != QUILO_OK || bitlen == 0) {
        return status;
    }
    const uint8_t *p = static_cast<const uint8_t *>(data);
    const uint64_t whole = bitlen / 8;
    const unsigned partial = bitlen % 8;
    if (whole > 0) {
        f.block_bits = quilo::absorb_bytes(h, f, p, whole);
    }
    if (partial != 0) {
        // The block has room: absorb_bytes leaves fewer than rate bytes.
        quilo::block_of(h)[f.block_bits / 8] = static_cast<uint8_t>(p[whole] & (0xFF00u >> partial));
        quilo::write_block_bits(h, f.block_bits + partial);
    }
    return QUILO_OK;
}

int32_t quilo_hasher_final(quilo_hasher *h, uint8_t *digest) {
    if (h == nullptr || digest == nullptr) {
        return QUILO_ERR_NULL;
    }
    const quilo::Fields f = quilo::read_fields(h);
    if (!quilo::intact(f)) {
        return QUILO_ERR_STATE;
    }
    // The hasher goes on, so the padding and the squeeze work on a copy.
    const quilo::Engine &e = quilo::engine(static_cast<quilo::EngineId>(f.engine));
    alignas(64) uint8_t state[quilo::kStateBytes];
    memcpy(state, quilo::state_of(h), sizeof state);
    quilo::finish(e, state, quilo::block_of(h), f.block_bits, f.hashbitlen, digest);
    quilo::wipe(state, sizeof state);
    return QUILO_OK;
}

int32_t quilo_hash(int32_t hashbitlen, const void *data, size_t len, uint8_t *digest) {
    return quilo::hash_on(quilo::active_engine(), hashbitlen, data, len, digest);
}

const char *quilo_engine(void) { return quilo::engine(quilo::active_engine()).name; }
