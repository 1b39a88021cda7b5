// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// QUILO-512 as an OpenSSL digest. Only the 64-byte digest is offered:
// OpenSSL and most programs built on it size digest buffers by
// EVP_MAX_MD_SIZE (64), so a longer digest would overflow them.
#include <openssl/core_names.h>
#include <openssl/params.h>
#include <string.h>

#include "provider.h"
#include "quilo_hasher.h"

namespace quilo_provider {
namespace {

constexpr int32_t kBits = 512;
constexpr size_t kDigestBytes = kBits / 8;
// The rate, reported as the block size the way SHA-3 reports its own.
constexpr size_t kBlockBytes = 192;

// The hasher's final leaves it running, so the context itself records that
// a digest was taken: an update or a second final after it is refused
// rather than silently extending the message.
enum class Stage { kNew, kRunning, kFinished };

struct DigestContext {
    quilo_hasher hasher;
    Stage stage;
};

void *newctx(void *provctx) {
    if (provctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return nullptr;
    }
    auto *ctx = static_cast<DigestContext *>(alloc_context(sizeof(DigestContext)));
    if (ctx != nullptr) {
        ctx->stage = Stage::kNew;
    }
    return ctx;
}

void freectx(void *vctx) { free_context(vctx, sizeof(DigestContext)); }

// A plain copy of the hasher continues the same message independently, which
// is what EVP_MD_CTX_copy_ex needs.
void *dupctx(void *vctx) {
    if (vctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return nullptr;
    }
    auto *copy = static_cast<DigestContext *>(alloc_context(sizeof(DigestContext)));
    if (copy != nullptr) {
        memcpy(copy, vctx, sizeof(DigestContext));
    }
    return copy;
}

int init(void *vctx, const OSSL_PARAM[]) {
    auto *ctx = static_cast<DigestContext *>(vctx);
    if (ctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    if (quilo_hasher_init(&ctx->hasher, kBits) != QUILO_OK) {
        QUILO_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    ctx->stage = Stage::kRunning;
    return 1;
}

int update(void *vctx, const unsigned char *in, size_t inl) {
    auto *ctx = static_cast<DigestContext *>(vctx);
    if (ctx == nullptr || (in == nullptr && inl != 0)) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    if (ctx->stage != Stage::kRunning) {
        QUILO_RAISE(PROV_R_INVALID_STATE);
        return 0;
    }
    if (quilo_hasher_update(&ctx->hasher, in, inl) != QUILO_OK) {
        QUILO_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    return 1;
}

int final(void *vctx, unsigned char *out, size_t *outl, size_t outsz) {
    auto *ctx = static_cast<DigestContext *>(vctx);
    if (ctx == nullptr || out == nullptr || outl == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    if (ctx->stage != Stage::kRunning) {
        QUILO_RAISE(PROV_R_INVALID_STATE);
        return 0;
    }
    if (outsz < kDigestBytes) {
        QUILO_RAISE(PROV_R_OUTPUT_BUFFER_TOO_SMALL);
        return 0;
    }
    if (quilo_hasher_final(&ctx->hasher, out) != QUILO_OK) {
        QUILO_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    *outl = kDigestBytes;
    ctx->stage = Stage::kFinished;
    return 1;
}

int oneshot(void *provctx, const unsigned char *in, size_t inl, unsigned char *out, size_t *outl,
            size_t outsz) {
    if (provctx == nullptr || out == nullptr || outl == nullptr || (in == nullptr && inl != 0)) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    if (outsz < kDigestBytes) {
        QUILO_RAISE(PROV_R_OUTPUT_BUFFER_TOO_SMALL);
        return 0;
    }
    if (quilo_hash(kBits, in, inl, out) != QUILO_OK) {
        QUILO_RAISE(ERR_R_INTERNAL_ERROR);
        return 0;
    }
    *outl = kDigestBytes;
    return 1;
}

const OSSL_PARAM kGettable[] = {
    OSSL_PARAM_size_t(OSSL_DIGEST_PARAM_SIZE, nullptr),
    OSSL_PARAM_size_t(OSSL_DIGEST_PARAM_BLOCK_SIZE, nullptr),
    OSSL_PARAM_END};

const OSSL_PARAM *gettable_params(void *) { return kGettable; }

int get_params(OSSL_PARAM params[]) {
    OSSL_PARAM *p = OSSL_PARAM_locate(params, OSSL_DIGEST_PARAM_SIZE);
    if (p != nullptr && !OSSL_PARAM_set_size_t(p, kDigestBytes)) {
        QUILO_RAISE(PROV_R_FAILED_TO_SET_PARAMETER);
        return 0;
    }
    p = OSSL_PARAM_locate(params, OSSL_DIGEST_PARAM_BLOCK_SIZE);
    if (p != nullptr && !OSSL_PARAM_set_size_t(p, kBlockBytes)) {
        QUILO_RAISE(PROV_R_FAILED_TO_SET_PARAMETER);
        return 0;
    }
    return 1;
}

}  // namespace

const OSSL_DISPATCH quilo512_digest_functions[] = {
    QUILO_DISPATCH(DIGEST_NEWCTX, digest_newctx, newctx),
    QUILO_DISPATCH(DIGEST_FREECTX, digest_freectx, freectx),
    QUILO_DISPATCH(DIGEST_DUPCTX, digest_dupctx, dupctx),
    QUILO_DISPATCH(DIGEST_INIT, digest_init, init),
    QUILO_DISPATCH(DIGEST_UPDATE, digest_update, update),
    QUILO_DISPATCH(DIGEST_FINAL, digest_final, final),
    QUILO_DISPATCH(DIGEST_DIGEST, digest_digest, oneshot),
    QUILO_DISPATCH(DIGEST_GET_PARAMS, digest_get_params, get_params),
    QUILO_DISPATCH(DIGEST_GETTABLE_PARAMS, digest_gettable_params, gettable_params),
    QUILO_DISPATCH_END};

}  // namespace quilo_provider
