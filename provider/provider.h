// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// What the parts of the quilo provider share: the dispatch-table macro, the
// error helper, the aligned context allocation and the algorithm tables.
#ifndef QUILO_PROVIDER_PROVIDER_H
#define QUILO_PROVIDER_PROVIDER_H

#include <openssl/core.h>
#include <openssl/core_dispatch.h>
#include <openssl/err.h>
#include <openssl/proverr.h>
#include <stddef.h>

namespace quilo_provider {

// One entry of an OSSL_DISPATCH table. The function is first converted to
// OpenSSL's own type for that entry, so a wrong signature fails to compile
// instead of being called through a mismatched pointer at run time.
#define QUILO_DISPATCH(ID, name, fn)                                         \
    {                                                                        \
        OSSL_FUNC_##ID,                                                      \
            reinterpret_cast<void (*)(void)>(static_cast<OSSL_FUNC_##name##_fn *>(fn)) \
    }
#define QUILO_DISPATCH_END {0, nullptr}

// Puts an error from the provider library on the calling thread's queue;
// every entry point does this before it returns 0 or NULL. The error goes
// through the functions the core handed to OSSL_provider_init, so that it
// lands on the host's queue even when the host's libcrypto is not the one
// this module is linked with (a static one, say). `fmt` adds text, as
// ERR_raise_data does.
#define QUILO_RAISE(reason) \
    quilo_provider::raise_error(OPENSSL_FILE, OPENSSL_LINE, OPENSSL_FUNC, (reason), nullptr)
#define QUILO_RAISE_DATA(reason, ...) \
    quilo_provider::raise_error(OPENSSL_FILE, OPENSSL_LINE, OPENSSL_FUNC, (reason), __VA_ARGS__)

void raise_error(const char *file, int line, const char *func, int reason, const char *fmt, ...)
    __attribute__((format(printf, 5, 6)));

// The hashers need 64-byte alignment, more than OPENSSL_malloc promises.
// Returns uninitialised memory, or NULL with an error raised.
void *alloc_context(size_t size);
// Wipes and frees what alloc_context returned; NULL is fine.
void free_context(void *ctx, size_t size);

// The provider's context: OpenSSL's handle for this instance, nothing else.
struct ProviderContext {
    const OSSL_CORE_HANDLE *handle;
};

extern const OSSL_DISPATCH quilo512_digest_functions[];
extern const OSSL_DISPATCH quilo_hmac_functions[];

}  // namespace quilo_provider

#endif  // QUILO_PROVIDER_PROVIDER_H
