// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// QUILO-HMAC: HMAC (RFC 2104) over Quilo-512, -768 or -1024, with the block
// B equal to the digest's rate (192, 128 or 64 bytes). OpenSSL's own HMAC
// refuses blocks above 144 bytes, so it cannot take Quilo-512; and the caller
// states the output size of a MAC, so the 96- and 128-byte lengths are safe
// here where they are not as plain digests.
//
// The MAC itself is libquilo's (quilo_hmac_init and the rest), so every
// binding computes the same one; this file is OpenSSL's parameters and life
// cycle around it.
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/params.h>
#include <string.h>
#include <strings.h>

#include "provider.h"
#include "quilo_hasher.h"

namespace quilo_provider {
namespace {

size_t block_bytes(int32_t bits) { return static_cast<size_t>(2560 - 2 * bits) / 8; }

enum class Stage { kNew, kRunning, kFinished };

// The keyed context is kept, so restarting with the same key is a copy.
// The raw key is kept too, because a later change of digest needs it.
struct MacContext {
    struct quilo_hmac running;  // the MAC of the message so far
    struct quilo_hmac keyed;    // just keyed, before any message
    unsigned char *key;         // OPENSSL_malloc'd copy; NULL when no key is set
    size_t key_len;
    int32_t bits;
    Stage stage;
};

// A context keyed with `key` for Quilo-`bits`.
int derive(int32_t bits, const unsigned char *key, size_t key_len, struct quilo_hmac *keyed) {
    if (quilo_hmac_init(keyed, bits, key, key_len) != QUILO_OK) {
        QUILO_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    return 1;
}

// Starts a new MAC from the keyed context.
void restart(MacContext *ctx) {
    ctx->running = ctx->keyed;
    ctx->stage = Stage::kRunning;
}

// The MAC's length in bytes: what final writes and what the size query
// reports, both from here.
size_t mac_bytes(const MacContext *ctx) { return static_cast<size_t>(ctx->bits) / 8; }

// A copy the context can own; one byte at least, so that an empty key is
// still a set key. NULL, with an error raised, when memory runs out.
unsigned char *copy_key(const unsigned char *key, size_t len) {
    auto *copy = static_cast<unsigned char *>(OPENSSL_malloc(len > 0 ? len : 1));
    if (copy == nullptr) {
        QUILO_RAISE(ERR_R_MALLOC_FAILURE);
        return nullptr;
    }
    if (len > 0) {
        memcpy(copy, key, len);
    }
    return copy;
}

// The digest names the MAC accepts, as the digest provider spells them,
// matched against the first `len` bytes of `name` (no terminator needed).
int32_t digest_bits(const char *name, size_t len) {
    static const struct {
        const char *name;
        int32_t bits;
    } kNames[] = {{"QUILO-512", 512},  {"QUILO512", 512},  {"QUILO-768", 768},
                  {"QUILO768", 768},   {"QUILO-1024", 1024}, {"QUILO1024", 1024}};
    for (const auto &n : kNames) {
        if (strlen(n.name) == len && strncasecmp(name, n.name, len) == 0) {
            return n.bits;
        }
    }
    return 0;
}

// What one call asks to change, read and checked in full before anything
// changes, so that a refused call leaves the context as it was.
struct Request {
    int32_t bits = 0;                  // the new digest's length; 0 keeps it
    bool has_key = false;
    const unsigned char *key = nullptr;  // may be NULL for an empty key
    size_t key_len = 0;
};

// The digest is a UTF-8 string, as OpenSSL's own MACs take it; its data may
// lack the terminator, so the name ends at the parameter's size.
int read_digest(const OSSL_PARAM *p, Request *req) {
    if (p->data_type != OSSL_PARAM_UTF8_STRING || p->data == nullptr) {
        QUILO_RAISE_DATA(PROV_R_FAILED_TO_GET_PARAMETER, "%s must be a UTF-8 string",
                         OSSL_MAC_PARAM_DIGEST);
        return 0;
    }
    const char *name = static_cast<const char *>(p->data);
    const size_t len = strnlen(name, p->data_size);
    req->bits = digest_bits(name, len);
    if (req->bits == 0) {
        QUILO_RAISE_DATA(PROV_R_INVALID_DIGEST,
                         "%.*s (QUILO-HMAC takes QUILO-512, QUILO-768 or QUILO-1024)",
                         static_cast<int>(len < 64 ? len : 64), name);
        return 0;
    }
    return 1;
}

// The key is an octet string; NULL data is only an empty key.
int read_key(const OSSL_PARAM *p, Request *req) {
    if (p->data_type != OSSL_PARAM_OCTET_STRING || (p->data == nullptr && p->data_size != 0)) {
        QUILO_RAISE_DATA(PROV_R_FAILED_TO_GET_PARAMETER, "%s must be an octet string",
                         OSSL_MAC_PARAM_KEY);
        return 0;
    }
    req->has_key = true;
    req->key = static_cast<const unsigned char *>(p->data);
    req->key_len = p->data_size;
    return 1;
}

int read_params(const OSSL_PARAM params[], Request *req) {
    if (params == nullptr) {
        return 1;
    }
    const OSSL_PARAM *p = OSSL_PARAM_locate_const(params, OSSL_MAC_PARAM_DIGEST);
    if (p != nullptr && !read_digest(p, req)) {
        return 0;
    }
    p = OSSL_PARAM_locate_const(params, OSSL_MAC_PARAM_KEY);
    return p == nullptr || read_key(p, req);
}

// Applies a checked request: the new key copied and the keyed states built
// aside, then all of it stored at once. A new key or digest restarts the MAC,
// as OpenSSL's own HMAC does; a request that changes nothing does not.
int apply(MacContext *ctx, const Request &req) {
    if (req.bits == 0 && !req.has_key) {
        return 1;
    }
    const int32_t bits = req.bits != 0 ? req.bits : ctx->bits;
    unsigned char *new_key = nullptr;
    if (req.has_key && (new_key = copy_key(req.key, req.key_len)) == nullptr) {
        return 0;
    }
    const unsigned char *key = req.has_key ? new_key : ctx->key;
    const size_t key_len = req.has_key ? req.key_len : ctx->key_len;
    if (key != nullptr) {
        struct quilo_hmac keyed;
        const int ok = derive(bits, key, key_len, &keyed);
        if (ok) {
            ctx->keyed = keyed;
        }
        OPENSSL_cleanse(&keyed, sizeof keyed);
        if (!ok) {
            OPENSSL_clear_free(new_key, key_len);
            return 0;
        }
    }
    if (req.has_key) {
        OPENSSL_clear_free(ctx->key, ctx->key_len);
        ctx->key = new_key;
        ctx->key_len = req.key_len;
    }
    ctx->bits = bits;
    if (ctx->key != nullptr) {
        restart(ctx);
    }
    return 1;
}

void *newctx(void *provctx) {
    if (provctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return nullptr;
    }
    auto *ctx = static_cast<MacContext *>(alloc_context(sizeof(MacContext)));
    if (ctx != nullptr) {
        ctx->key = nullptr;
        ctx->key_len = 0;
        ctx->bits = 512;
        ctx->stage = Stage::kNew;
    }
    return ctx;
}

void freectx(void *vctx) {
    auto *ctx = static_cast<MacContext *>(vctx);
    if (ctx != nullptr) {
        OPENSSL_clear_free(ctx->key, ctx->key_len);
        free_context(ctx, sizeof(MacContext));
    }
}

void *dupctx(void *vsrc) {
    const auto *src = static_cast<const MacContext *>(vsrc);
    if (src == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return nullptr;
    }
    auto *copy = static_cast<MacContext *>(alloc_context(sizeof(MacContext)));
    if (copy == nullptr) {
        return nullptr;
    }
    memcpy(copy, src, sizeof(MacContext));
    if (src->key != nullptr && (copy->key = copy_key(src->key, src->key_len)) == nullptr) {
        free_context(copy, sizeof(MacContext));
        return nullptr;
    }
    return copy;
}

// The digest is applied before the key, whatever their order in `params`.
int set_ctx_params(void *vctx, const OSSL_PARAM params[]) {
    auto *ctx = static_cast<MacContext *>(vctx);
    if (ctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    Request req;
    return read_params(params, &req) && apply(ctx, req);
}

// A NULL key keeps the key set before, as EVP_MAC_init documents; a key
// given here wins over one in `params`, as with OpenSSL's own HMAC. If
// anything is refused, the context keeps its key, digest and message.
int init(void *vctx, const unsigned char *key, size_t keylen, const OSSL_PARAM params[]) {
    auto *ctx = static_cast<MacContext *>(vctx);
    if (ctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    Request req;
    if (!read_params(params, &req)) {
        return 0;
    }
    if (key != nullptr) {
        req.has_key = true;
        req.key = key;
        req.key_len = keylen;
    }
    if (!req.has_key && ctx->key == nullptr) {
        QUILO_RAISE(PROV_R_NO_KEY_SET);
        return 0;
    }
    if (!apply(ctx, req)) {
        return 0;
    }
    restart(ctx);
    return 1;
}

int update(void *vctx, const unsigned char *in, size_t inl) {
    auto *ctx = static_cast<MacContext *>(vctx);
    if (ctx == nullptr || (in == nullptr && inl != 0)) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    if (ctx->stage != Stage::kRunning) {
        QUILO_RAISE(ctx->key == nullptr ? PROV_R_NO_KEY_SET : PROV_R_INVALID_STATE);
        return 0;
    }
    if (quilo_hmac_update(&ctx->running, in, inl) != QUILO_OK) {
        QUILO_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    return 1;
}

int final(void *vctx, unsigned char *out, size_t *outl, size_t outsize) {
    auto *ctx = static_cast<MacContext *>(vctx);
    if (ctx == nullptr || out == nullptr || outl == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    if (ctx->stage != Stage::kRunning) {
        QUILO_RAISE(ctx->key == nullptr ? PROV_R_NO_KEY_SET : PROV_R_INVALID_STATE);
        return 0;
    }
    const size_t size = mac_bytes(ctx);
    if (outsize < size) {
        QUILO_RAISE(PROV_R_OUTPUT_BUFFER_TOO_SMALL);
        return 0;
    }
    if (quilo_hmac_final(&ctx->running, out) != QUILO_OK) {
        QUILO_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    *outl = size;
    ctx->stage = Stage::kFinished;
    return 1;
}

const OSSL_PARAM kSettable[] = {
    OSSL_PARAM_utf8_string(OSSL_MAC_PARAM_DIGEST, nullptr, 0),
    OSSL_PARAM_octet_string(OSSL_MAC_PARAM_KEY, nullptr, 0),
    OSSL_PARAM_END};

const OSSL_PARAM kGettable[] = {
    OSSL_PARAM_size_t(OSSL_MAC_PARAM_SIZE, nullptr),
    OSSL_PARAM_size_t(OSSL_MAC_PARAM_BLOCK_SIZE, nullptr),
    OSSL_PARAM_END};

const OSSL_PARAM *settable_ctx_params(void *, void *) { return kSettable; }
const OSSL_PARAM *gettable_ctx_params(void *, void *) { return kGettable; }

int get_ctx_params(void *vctx, OSSL_PARAM params[]) {
    const auto *ctx = static_cast<const MacContext *>(vctx);
    if (ctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    OSSL_PARAM *p = OSSL_PARAM_locate(params, OSSL_MAC_PARAM_SIZE);
    if (p != nullptr && !OSSL_PARAM_set_size_t(p, mac_bytes(ctx))) {
        QUILO_RAISE(PROV_R_FAILED_TO_SET_PARAMETER);
        return 0;
    }
    p = OSSL_PARAM_locate(params, OSSL_MAC_PARAM_BLOCK_SIZE);
    if (p != nullptr && !OSSL_PARAM_set_size_t(p, block_bytes(ctx->bits))) {
        QUILO_RAISE(PROV_R_FAILED_TO_SET_PARAMETER);
        return 0;
    }
    return 1;
}

}  // namespace

const OSSL_DISPATCH quilo_hmac_functions[] = {
    QUILO_DISPATCH(MAC_NEWCTX, mac_newctx, newctx),
    QUILO_DISPATCH(MAC_DUPCTX, mac_dupctx, dupctx),
    QUILO_DISPATCH(MAC_FREECTX, mac_freectx, freectx),
    QUILO_DISPATCH(MAC_INIT, mac_init, init),
    QUILO_DISPATCH(MAC_UPDATE, mac_update, update),
    QUILO_DISPATCH(MAC_FINAL, mac_final, final),
    QUILO_DISPATCH(MAC_GETTABLE_CTX_PARAMS, mac_gettable_ctx_params, gettable_ctx_params),
    QUILO_DISPATCH(MAC_GET_CTX_PARAMS, mac_get_ctx_params, get_ctx_params),
    QUILO_DISPATCH(MAC_SETTABLE_CTX_PARAMS, mac_settable_ctx_params, settable_ctx_params),
    QUILO_DISPATCH(MAC_SET_CTX_PARAMS, mac_set_ctx_params, set_ctx_params),
    QUILO_DISPATCH_END};

}  // namespace quilo_provider
