// QUILO-HMAC: HMAC (RFC 2104) over Quilo-512, -768 or -1024, with the block
// B equal to the digest's rate (192, 128 or 64 bytes). OpenSSL's own HMAC
// refuses blocks above 144 bytes, so it cannot take Quilo-512; and the caller
// states the output size of a MAC, so the 96- and 128-byte lengths are safe
// here where they are not as plain digests.
//
// A key longer than B is first hashed with the same digest. For Quilo-1024
// that digest (128 bytes) is itself longer than its 64-byte block, and its
// first 64 bytes are the key.
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/params.h>
#include <string.h>
#include <strings.h>

#include "provider.h"
#include "quilo_hasher.h"

namespace quilo_provider {
namespace {

constexpr size_t kMaxBlock = 192;

size_t block_bytes(int32_t bits) { return static_cast<size_t>(2560 - 2 * bits) / 8; }

enum class Stage { kNew, kRunning, kFinished };

// The keyed starting states are kept, so restarting with the same key is a
// copy. The raw key is kept too, because a later change of digest needs it.
struct MacContext {
    quilo_hasher inner;        // the running inner hash
    quilo_hasher inner_start;  // after (K0 xor ipad)
    quilo_hasher outer_start;  // after (K0 xor opad)
    unsigned char *key;        // OPENSSL_malloc'd copy; NULL when no key is set
    size_t key_len;
    int32_t bits;
    Stage stage;
};

// Absorbs K0 (the key hashed or zero-padded to B bytes) xor-ed with the two
// pads into fresh hashers.
int derive(MacContext *ctx) {
    const size_t block = block_bytes(ctx->bits);
    unsigned char k0[kMaxBlock] = {0};
    if (ctx->key_len > block) {
        unsigned char hashed[QUILO_MAX_DIGEST_BYTES];
        if (quilo_hash(ctx->bits, ctx->key, ctx->key_len, hashed) != QUILO_OK) {
            QUILO_RAISE(ERR_R_INTERNAL_ERROR);
            return 0;
        }
        const size_t digest = static_cast<size_t>(ctx->bits) / 8;
        memcpy(k0, hashed, digest < block ? digest : block);
        OPENSSL_cleanse(hashed, sizeof hashed);
    } else if (ctx->key_len > 0) {
        memcpy(k0, ctx->key, ctx->key_len);
    }
    unsigned char pad[kMaxBlock];
    int ok = quilo_hasher_init(&ctx->inner_start, ctx->bits) == QUILO_OK &&
             quilo_hasher_init(&ctx->outer_start, ctx->bits) == QUILO_OK;
    for (size_t i = 0; i < block; ++i) {
        pad[i] = static_cast<unsigned char>(k0[i] ^ 0x36);
    }
    ok = ok && quilo_hasher_update(&ctx->inner_start, pad, block) == QUILO_OK;
    for (size_t i = 0; i < block; ++i) {
        pad[i] = static_cast<unsigned char>(k0[i] ^ 0x5c);
    }
    ok = ok && quilo_hasher_update(&ctx->outer_start, pad, block) == QUILO_OK;
    OPENSSL_cleanse(k0, sizeof k0);
    OPENSSL_cleanse(pad, sizeof pad);
    if (!ok) {
        QUILO_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    return 1;
}

// Starts a new MAC from the keyed states.
void restart(MacContext *ctx) {
    ctx->inner = ctx->inner_start;
    ctx->stage = Stage::kRunning;
}

int set_key(MacContext *ctx, const unsigned char *key, size_t len) {
    // One byte at least, so that an empty key is still a set key.
    auto *copy = static_cast<unsigned char *>(OPENSSL_malloc(len > 0 ? len : 1));
    if (copy == nullptr) {
        QUILO_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    if (len > 0) {
        memcpy(copy, key, len);
    }
    OPENSSL_clear_free(ctx->key, ctx->key_len);
    ctx->key = copy;
    ctx->key_len = len;
    return 1;
}

// The digest names the MAC accepts, as the digest provider spells them.
int32_t digest_bits(const char *name) {
    static const struct {
        const char *name;
        int32_t bits;
    } kNames[] = {{"QUILO-512", 512},  {"QUILO512", 512},  {"QUILO-768", 768},
                  {"QUILO768", 768},   {"QUILO-1024", 1024}, {"QUILO1024", 1024}};
    for (const auto &n : kNames) {
        if (strcasecmp(name, n.name) == 0) {
            return n.bits;
        }
    }
    return 0;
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
    copy->key = nullptr;
    if (src->key != nullptr && !set_key(copy, src->key, src->key_len)) {
        free_context(copy, sizeof(MacContext));
        return nullptr;
    }
    return copy;
}

// The digest is applied before the key, whatever their order in `params`;
// a new key or digest restarts the MAC, as OpenSSL's own HMAC does.
int set_ctx_params(void *vctx, const OSSL_PARAM params[]) {
    auto *ctx = static_cast<MacContext *>(vctx);
    if (ctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    if (params == nullptr) {
        return 1;
    }
    bool changed = false;
    const OSSL_PARAM *p = OSSL_PARAM_locate_const(params, OSSL_MAC_PARAM_DIGEST);
    if (p != nullptr) {
        const char *name = nullptr;
        if (!OSSL_PARAM_get_utf8_string_ptr(p, &name)) {
            QUILO_RAISE(PROV_R_FAILED_TO_GET_PARAMETER);
            return 0;
        }
        const int32_t bits = digest_bits(name);
        if (bits == 0) {
            ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST,
                           "%s (QUILO-HMAC takes QUILO-512, QUILO-768 or QUILO-1024)", name);
            return 0;
        }
        ctx->bits = bits;
        changed = true;
    }
    p = OSSL_PARAM_locate_const(params, OSSL_MAC_PARAM_KEY);
    if (p != nullptr) {
        const void *key = nullptr;
        size_t len = 0;
        if (!OSSL_PARAM_get_octet_string_ptr(p, &key, &len)) {
            QUILO_RAISE(PROV_R_FAILED_TO_GET_PARAMETER);
            return 0;
        }
        if (!set_key(ctx, static_cast<const unsigned char *>(key), len)) {
            return 0;
        }
        changed = true;
    }
    if (changed && ctx->key != nullptr) {
        if (!derive(ctx)) {
            return 0;
        }
        restart(ctx);
    }
    return 1;
}

// A NULL key keeps the key set before, as EVP_MAC_init documents.
int init(void *vctx, const unsigned char *key, size_t keylen, const OSSL_PARAM params[]) {
    auto *ctx = static_cast<MacContext *>(vctx);
    if (ctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    if (!set_ctx_params(ctx, params)) {
        return 0;
    }
    if (key != nullptr) {
        if (!set_key(ctx, key, keylen) || !derive(ctx)) {
            return 0;
        }
    }
    if (ctx->key == nullptr) {
        QUILO_RAISE(PROV_R_NO_KEY_SET);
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
    if (quilo_hasher_update(&ctx->inner, in, inl) != QUILO_OK) {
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
    const size_t size = static_cast<size_t>(ctx->bits) / 8;
    if (outsize < size) {
        QUILO_RAISE(PROV_R_OUTPUT_BUFFER_TOO_SMALL);
        return 0;
    }
    unsigned char inner[QUILO_MAX_DIGEST_BYTES];
    quilo_hasher outer = ctx->outer_start;
    const int ok = quilo_hasher_final(&ctx->inner, inner) == QUILO_OK &&
                   quilo_hasher_update(&outer, inner, size) == QUILO_OK &&
                   quilo_hasher_final(&outer, out) == QUILO_OK;
    OPENSSL_cleanse(inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    if (!ok) {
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
    if (p != nullptr && !OSSL_PARAM_set_size_t(p, static_cast<size_t>(ctx->bits) / 8)) {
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
