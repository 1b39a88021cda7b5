// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// QUILO-HMAC over the hasher: two keyed hashers in the caller's context,
// the inner one taking the message, the outer one its digest at the end.
// Like the hasher, the context may sit at any address, so its two hashers
// are reached by offset, never through a member access.
#include <stddef.h>
#include <string.h>

#include "mode.h"
#include "quilo_hasher.h"
#include "wipe.h"

namespace quilo {
namespace {

// Programs embed the context's size and alignment, as they do the hasher's.
static_assert(sizeof(struct quilo_hmac) == 2 * sizeof(quilo_hasher), "the context's size is part of the ABI");
static_assert(alignof(struct quilo_hmac) == alignof(uint32_t), "the context promises no wider alignment");

quilo_hasher *inner_of(struct quilo_hmac *ctx) {
    return reinterpret_cast<quilo_hasher *>(reinterpret_cast<uint8_t *>(ctx) + offsetof(struct quilo_hmac, inner_));
}
quilo_hasher *outer_of(struct quilo_hmac *ctx) {
    return reinterpret_cast<quilo_hasher *>(reinterpret_cast<uint8_t *>(ctx) + offsetof(struct quilo_hmac, outer_));
}

// The fields of the inner hasher, when the context is one that init keyed:
// two intact hashers of one length, the outer one holding exactly its pad
// block, the inner one whole bytes. Anything else is damaged or finished
// (final leaves zeros), and must not reach the hasher's buffering.
bool usable(struct quilo_hmac *ctx, Fields &inner) {
    inner = read_fields(inner_of(ctx));
    const Fields outer = read_fields(outer_of(ctx));
    return intact(inner) && intact(outer) && inner.hashbitlen == outer.hashbitlen &&
           outer.block_bits == 0 && inner.block_bits % 8 == 0;
}

// Starts `h` on one block of K0 xor `pad`.
void start_padded(quilo_hasher *h, int32_t hashbitlen, const uint8_t *k0, uint8_t pad) {
    const size_t block = rate_bytes(hashbitlen);
    uint8_t padded[kMaxRateBytes];
    for (size_t i = 0; i < block; ++i) {
        padded[i] = static_cast<uint8_t>(k0[i] ^ pad);
    }
    quilo_hasher_init(h, hashbitlen);
    quilo_hasher_update(h, padded, block);
    wipe(padded, sizeof padded);
}

}  // namespace
}  // namespace quilo

// The exports.

int32_t quilo_hmac_init(struct quilo_hmac *ctx, int32_t hashbitlen, const void *key, size_t keylen) {
    if (ctx == nullptr || (key == nullptr && keylen != 0)) {
        return QUILO_ERR_NULL;
    }
    if (!quilo::valid_length(hashbitlen)) {
        return QUILO_ERR_HASHBITLEN;
    }
    // K0: the key, or the first block bytes of its digest when it is longer
    // than a block (for Quilo-1024 the 128-byte digest is longer than its
    // 64-byte block, and only its first half is kept), zero-padded.
    const size_t block = quilo::rate_bytes(hashbitlen);
    uint8_t k0[quilo::kMaxRateBytes] = {0};
    if (keylen > block) {
        uint8_t digest[QUILO_MAX_DIGEST_BYTES];
        quilo_hash(hashbitlen, key, keylen, digest);
        const size_t digest_bytes = static_cast<size_t>(hashbitlen) / 8;
        memcpy(k0, digest, digest_bytes < block ? digest_bytes : block);
        quilo::wipe(digest, sizeof digest);
    } else if (keylen > 0) {
        memcpy(k0, key, keylen);
    }
    quilo::start_padded(quilo::inner_of(ctx), hashbitlen, k0, 0x36);
    quilo::start_padded(quilo::outer_of(ctx), hashbitlen, k0, 0x5c);
    quilo::wipe(k0, sizeof k0);
    return QUILO_OK;
}

int32_t quilo_hmac_update(struct quilo_hmac *ctx, const void *data, size_t len) {
    if (ctx == nullptr) {
        return QUILO_ERR_NULL;
    }
    quilo::Fields inner;
    if (!quilo::usable(ctx, inner)) {
        return QUILO_ERR_STATE;
    }
    return quilo_hasher_update(quilo::inner_of(ctx), data, len);
}

int32_t quilo_hmac_final(struct quilo_hmac *ctx, void *mac) {
    if (ctx == nullptr || mac == nullptr) {
        return QUILO_ERR_NULL;
    }
    quilo::Fields inner;
    if (!quilo::usable(ctx, inner)) {
        return QUILO_ERR_STATE;
    }
    // The context ends here, so the outer hasher takes the inner digest in
    // place.
    uint8_t inner_digest[QUILO_MAX_DIGEST_BYTES];
    quilo_hasher_final(quilo::inner_of(ctx), inner_digest);
    quilo_hasher *const outer = quilo::outer_of(ctx);
    quilo_hasher_update(outer, inner_digest, static_cast<size_t>(inner.hashbitlen) / 8);
    quilo_hasher_final(outer, static_cast<uint8_t *>(mac));
    quilo::wipe(inner_digest, sizeof inner_digest);
    quilo::wipe(ctx, sizeof(struct quilo_hmac));
    return QUILO_OK;
}

int32_t quilo_hmac(int32_t hashbitlen, const void *key, size_t keylen, const void *data, size_t len,
                   void *mac) {
    if (mac == nullptr || (key == nullptr && keylen != 0) || (data == nullptr && len != 0)) {
        return QUILO_ERR_NULL;
    }
    struct quilo_hmac ctx;
    const int32_t status = quilo_hmac_init(&ctx, hashbitlen, key, keylen);
    if (status != QUILO_OK) {
        return status;
    }
    quilo_hmac_update(&ctx, data, len);
    return quilo_hmac_final(&ctx, mac);  // which wipes ctx
}
