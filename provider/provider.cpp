// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The module's entry point and the provider-level functions: which
// algorithms it offers, and its name, version and status.
#include "provider.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/params.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#ifndef QUILO_PROVIDER_VERSION
#define QUILO_PROVIDER_VERSION "0"
#endif

namespace quilo_provider {

namespace {

// The core's error functions. They belong to the libcrypto that loaded the
// module, not to any one instance of it, so one copy serves every library
// context; every init stores the same values.
std::atomic<OSSL_FUNC_core_new_error_fn *> g_new_error{nullptr};
std::atomic<OSSL_FUNC_core_set_error_debug_fn *> g_set_error_debug{nullptr};
std::atomic<OSSL_FUNC_core_vset_error_fn *> g_vset_error{nullptr};

void take_core_functions(const OSSL_DISPATCH *in) {
    for (; in != nullptr && in->function_id != 0; ++in) {
        switch (in->function_id) {
        case OSSL_FUNC_CORE_NEW_ERROR:
            g_new_error.store(OSSL_FUNC_core_new_error(in), std::memory_order_relaxed);
            break;
        case OSSL_FUNC_CORE_SET_ERROR_DEBUG:
            g_set_error_debug.store(OSSL_FUNC_core_set_error_debug(in), std::memory_order_relaxed);
            break;
        case OSSL_FUNC_CORE_VSET_ERROR:
            g_vset_error.store(OSSL_FUNC_core_vset_error(in), std::memory_order_relaxed);
            break;
        default:
            break;
        }
    }
}

}  // namespace

// The reason carries ERR_LIB_PROV in its library bits, so the core files it
// as a provider error without looking at a handle; the handle is then not
// needed, which is what lets a call on a NULL context report too.
void raise_error(const char *file, int line, const char *func, int reason, const char *fmt, ...) {
    OSSL_FUNC_core_new_error_fn *new_error = g_new_error.load(std::memory_order_relaxed);
    OSSL_FUNC_core_set_error_debug_fn *set_debug = g_set_error_debug.load(std::memory_order_relaxed);
    OSSL_FUNC_core_vset_error_fn *vset_error = g_vset_error.load(std::memory_order_relaxed);
    va_list args;
    va_start(args, fmt);
    if (new_error != nullptr && set_debug != nullptr && vset_error != nullptr) {
        new_error(nullptr);
        set_debug(nullptr, file, line, func);
        vset_error(nullptr, static_cast<uint32_t>(ERR_PACK(ERR_LIB_PROV, 0, reason)), fmt, args);
    } else {
        // A core without them: the module's own libcrypto is all there is.
        ERR_new();
        ERR_set_debug(file, line, func);
        ERR_vset_error(ERR_LIB_PROV, reason, fmt, args);
    }
    va_end(args);
}

// The block comes from plain malloc, with the pointer malloc returned
// stored just below the aligned address. aligned_alloc would do, but glibc
// carves it out of a larger chunk and frees the leftovers as small chunks;
// the next allocation of a kilobyte must then consolidate them all, which
// cost about a fifth of the time of hashing a 64-byte message.
void *alloc_context(size_t size) {
    constexpr size_t kAlign = 64;
    void *raw = malloc(size + kAlign + sizeof(void *));
    if (raw == nullptr) {
        QUILO_RAISE(ERR_R_MALLOC_FAILURE);
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void *);
    void *aligned = reinterpret_cast<void *>((start + kAlign - 1) & ~uintptr_t{kAlign - 1});
    memcpy(static_cast<char *>(aligned) - sizeof(void *), &raw, sizeof raw);
    return aligned;
}

// OpenSSL 3.0 makes a new context for every EVP_DigestInit, so this runs
// once per message: explicit_bzero wipes a kilobyte with wide stores, where
// OPENSSL_cleanse takes several times longer.
void free_context(void *ctx, size_t size) {
    if (ctx != nullptr) {
        explicit_bzero(ctx, size);
        void *raw;
        memcpy(&raw, static_cast<char *>(ctx) - sizeof(void *), sizeof raw);
        free(raw);
    }
}

namespace {

// Every algorithm carries the property provider=quilo, so a caller can ask
// for this implementation by name even beside another provider.
const OSSL_ALGORITHM kDigests[] = {
    {"QUILO-512:QUILO512", "provider=quilo", quilo512_digest_functions,
     "Quilo-512: 64-byte digest, 192-byte block"},
    {nullptr, nullptr, nullptr, nullptr}};

const OSSL_ALGORITHM kMacs[] = {
    {"QUILO-HMAC", "provider=quilo", quilo_hmac_functions,
     "HMAC over Quilo-512, -768 or -1024, with the block equal to the rate"},
    {nullptr, nullptr, nullptr, nullptr}};

const OSSL_ALGORITHM *query_operation(void *provctx, int operation_id, int *no_cache) {
    if (no_cache != nullptr) {
        *no_cache = 0;  // the tables are constant
    }
    if (provctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return nullptr;
    }
    switch (operation_id) {
    case OSSL_OP_DIGEST:
        return kDigests;
    case OSSL_OP_MAC:
        return kMacs;
    default:
        return nullptr;
    }
}

const OSSL_PARAM kGettable[] = {
    OSSL_PARAM_DEFN(OSSL_PROV_PARAM_NAME, OSSL_PARAM_UTF8_PTR, nullptr, 0),
    OSSL_PARAM_DEFN(OSSL_PROV_PARAM_VERSION, OSSL_PARAM_UTF8_PTR, nullptr, 0),
    OSSL_PARAM_DEFN(OSSL_PROV_PARAM_BUILDINFO, OSSL_PARAM_UTF8_PTR, nullptr, 0),
    OSSL_PARAM_DEFN(OSSL_PROV_PARAM_STATUS, OSSL_PARAM_INTEGER, nullptr, sizeof(int)),
    OSSL_PARAM_END};

const OSSL_PARAM *gettable_params(void *) { return kGettable; }

int get_params(void *provctx, OSSL_PARAM params[]) {
    if (provctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    OSSL_PARAM *p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_NAME);
    if (p != nullptr && !OSSL_PARAM_set_utf8_ptr(p, "Quilo provider")) {
        QUILO_RAISE(PROV_R_FAILED_TO_SET_PARAMETER);
        return 0;
    }
    p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_VERSION);
    if (p != nullptr && !OSSL_PARAM_set_utf8_ptr(p, QUILO_PROVIDER_VERSION)) {
        QUILO_RAISE(PROV_R_FAILED_TO_SET_PARAMETER);
        return 0;
    }
    p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_BUILDINFO);
    if (p != nullptr && !OSSL_PARAM_set_utf8_ptr(p, "quilo " QUILO_PROVIDER_VERSION)) {
        QUILO_RAISE(PROV_R_FAILED_TO_SET_PARAMETER);
        return 0;
    }
    p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_STATUS);
    if (p != nullptr && !OSSL_PARAM_set_int(p, 1)) {
        QUILO_RAISE(PROV_R_FAILED_TO_SET_PARAMETER);
        return 0;
    }
    return 1;
}

void teardown(void *provctx) { OPENSSL_free(provctx); }

const OSSL_DISPATCH kProviderFunctions[] = {
    QUILO_DISPATCH(PROVIDER_TEARDOWN, provider_teardown, teardown),
    QUILO_DISPATCH(PROVIDER_GETTABLE_PARAMS, provider_gettable_params, gettable_params),
    QUILO_DISPATCH(PROVIDER_GET_PARAMS, provider_get_params, get_params),
    QUILO_DISPATCH(PROVIDER_QUERY_OPERATION, provider_query_operation, query_operation),
    QUILO_DISPATCH_END};

}  // namespace
}  // namespace quilo_provider

// The one symbol the module exports. The provider keeps everything it needs
// in the context it returns, so several library contexts can load it at once.
extern "C" __attribute__((visibility("default"))) int OSSL_provider_init(
    const OSSL_CORE_HANDLE *handle, const OSSL_DISPATCH *in, const OSSL_DISPATCH **out,
    void **provctx) {
    quilo_provider::take_core_functions(in);
    if (out == nullptr || provctx == nullptr) {
        QUILO_RAISE(ERR_R_PASSED_NULL_PARAMETER);
        return 0;
    }
    auto *ctx = static_cast<quilo_provider::ProviderContext *>(OPENSSL_zalloc(sizeof(quilo_provider::ProviderContext)));
    if (ctx == nullptr) {
        QUILO_RAISE(ERR_R_MALLOC_FAILURE);
        return 0;
    }
    ctx->handle = handle;
    *provctx = ctx;
    *out = quilo_provider::kProviderFunctions;
    return 1;
}
