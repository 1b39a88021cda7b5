// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The memory a WebAssembly module's host works in: one hasher, one HMAC
// context, a digest and a fixed input chunk, all static, so the module allocates nothing and its
// memory never grows, whatever the length of the message. The host copies
// its data through the chunk and keeps each hasher's bytes between calls
// (a quilo_hasher or quilo_hmac holds no pointer, so its bytes are the
// whole of it).
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "dispatch.h"
#include "mode.h"
#include "quilo_hasher.h"
#include "wipe.h"

#define QUILO_WASM_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

quilo_hasher g_hasher;
struct quilo_hmac g_hmac;
alignas(16) uint8_t g_digest[QUILO_MAX_DIGEST_BYTES];
alignas(16) uint8_t g_chunk[kChunkBytes];

}  // namespace

QUILO_WASM_EXPORT(quilo_wasm_hasher) quilo_hasher *quilo_wasm_hasher() { return &g_hasher; }
QUILO_WASM_EXPORT(quilo_wasm_hasher_size) size_t quilo_wasm_hasher_size() { return sizeof g_hasher; }
QUILO_WASM_EXPORT(quilo_wasm_hmac) struct quilo_hmac *quilo_wasm_hmac() { return &g_hmac; }
QUILO_WASM_EXPORT(quilo_wasm_hmac_size) size_t quilo_wasm_hmac_size() { return sizeof g_hmac; }
QUILO_WASM_EXPORT(quilo_wasm_digest) uint8_t *quilo_wasm_digest() { return g_digest; }
QUILO_WASM_EXPORT(quilo_wasm_chunk) uint8_t *quilo_wasm_chunk() { return g_chunk; }
QUILO_WASM_EXPORT(quilo_wasm_chunk_size) size_t quilo_wasm_chunk_size() { return kChunkBytes; }

// A message of whole bytes at the start of the chunk, hashed into the
// digest area in one call, and the chunk wiped: the path of short messages,
// whose every nanosecond outside the permutation shows. The padding goes in
// place after the message (the chunk keeps room for a block), so no tail
// is copied, cleared and wiped as quilo_hash does; for whole bytes it is
// 0x80 after the message and 0x01 at the end of its block.
QUILO_WASM_EXPORT(quilo_wasm_hash_chunk) int32_t quilo_wasm_hash_chunk(int32_t hashbitlen, size_t len) {
    using namespace quilo;
    // A length the chunk cannot hold with its padding is refused as a null
    // pointer would be (there is no whole message), and the chunk wiped.
    if (!valid_length(hashbitlen) || len > kChunkBytes - rate_bytes(hashbitlen)) {
        wipe(g_chunk, len < kChunkBytes ? len : kChunkBytes);
        return valid_length(hashbitlen) ? QUILO_ERR_NULL : QUILO_ERR_HASHBITLEN;
    }
    const Engine &e = engine(active_engine());
    const size_t rate = rate_bytes(hashbitlen);
    const size_t used = (len / rate + 1) * rate;
    memset(g_chunk + len, 0, used - len);
    g_chunk[len] = 0x80;
    g_chunk[used - 1] |= 0x01;
    alignas(16) uint8_t state[kStateBytes];
    e.init(state);
    e.absorb(state, g_chunk, used / rate, rate);
    wipe(g_chunk, used);
    squeeze(e, state, hashbitlen, g_digest);
    wipe(state, sizeof state);
    return QUILO_OK;
}
