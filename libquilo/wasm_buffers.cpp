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

#include "quilo_hasher.h"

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
