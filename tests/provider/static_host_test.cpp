// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A host linked with a static libcrypto loads the module, which brings the
// shared libcrypto in beside it: two error queues in one process. Errors the
// module raises must reach the host's queue, so they must go through the
// functions the host's core handed to the module.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/proverr.h>
#include <openssl/provider.h>

#include <functional>
#include <string>

namespace {

TEST(StaticHostTest, ProviderErrorsReachTheHostsQueue) {
    OSSL_LIB_CTX *libctx = OSSL_LIB_CTX_new();
    ASSERT_NE(libctx, nullptr);
    ASSERT_EQ(OSSL_PROVIDER_set_default_search_path(libctx, QUILO_PROVIDER_DIR), 1);
    OSSL_PROVIDER *provider = OSSL_PROVIDER_load(libctx, "quilo");
    ASSERT_NE(provider, nullptr);
    // The fixture itself: the module's libcrypto is another copy than ours.
    void *shared = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(shared, nullptr) << "the module did not bring in a shared libcrypto";
    EXPECT_NE(dlsym(shared, "ERR_peek_last_error"), reinterpret_cast<void *>(&ERR_peek_last_error));
    dlclose(shared);

    EVP_MAC *mac = EVP_MAC_fetch(libctx, "QUILO-HMAC", nullptr);
    ASSERT_NE(mac, nullptr);
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
    ASSERT_NE(ctx, nullptr);

    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>("SHA256"), 0),
        OSSL_PARAM_construct_end()};
    const struct {
        const char *what;
        std::function<int()> call;
        int reason;
    } cases[] = {
        {"unknown digest", [&] { return EVP_MAC_CTX_set_params(ctx, params); }, PROV_R_INVALID_DIGEST},
        {"init without a key", [&] { return EVP_MAC_init(ctx, nullptr, 0, nullptr); }, PROV_R_NO_KEY_SET},
    };
    for (const auto &c : cases) {
        ERR_clear_error();
        EXPECT_EQ(c.call(), 0) << c.what;
        const char *file = nullptr, *func = nullptr, *data = nullptr;
        int line = 0, flags = 0;
        const unsigned long e = ERR_peek_last_error_all(&file, &line, &func, &data, &flags);
        ASSERT_NE(e, 0u) << c.what << ": nothing on the host's queue";
        EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_PROV) << c.what;
        EXPECT_EQ(ERR_GET_REASON(e), c.reason) << c.what;
        // The module's own source position came along.
        EXPECT_NE(std::string(file).find("mac.cpp"), std::string::npos) << file;
        if (c.reason == PROV_R_INVALID_DIGEST) {
            EXPECT_NE(std::string(data).find("SHA256"), std::string::npos) << data;
        }
    }
    ERR_clear_error();
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    OSSL_PROVIDER_unload(provider);
    OSSL_LIB_CTX_free(libctx);
}

}  // namespace
