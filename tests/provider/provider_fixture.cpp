// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "provider_fixture.h"

#include <openssl/core_dispatch.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/params.h>

#include <algorithm>

#include "quilo_hasher.h"

namespace quilo_test {

// bits / 8 is the output size, and (2560 - 2 bits) / 8 the block: 512 gives 64 and 192 bytes, 768
// gives 96 and 128, 1024 gives 128 and 64.
const DigestChoice kMacDigests[3] = {{"QUILO-512", 512}, {"QUILO-768", 768}, {"QUILO-1024", 1024}};

std::vector<int> drain_errors() {
    std::vector<int> reasons;
    // ERR_get_error pops the oldest entry and returns 0 once the queue is empty; only the reason
    // part of each code is kept.
    for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
        reasons.push_back(ERR_GET_REASON(e));
    }
    return reasons;
}

void expect_refused(const std::string &what, const std::function<bool()> &call, int reason) {
    // Cleared first, so that only errors raised by this call are counted.
    ERR_clear_error();
    EXPECT_FALSE(call()) << what;
    const std::vector<int> reasons = drain_errors();
    ASSERT_FALSE(reasons.empty()) << what << ": no error on the queue";
    if (reason != 0) {
        // The newest entry must carry the reason, since drain_errors returns the oldest first.
        EXPECT_EQ(reasons.back(), reason) << what;
    }
}

// A library context of the test's own, with the search path set before the load, so the module is
// found in the build directory.
void ProviderTest::SetUp() {
    ERR_clear_error();
    libctx_ = OSSL_LIB_CTX_new();
    ASSERT_NE(libctx_, nullptr);
    ASSERT_EQ(OSSL_PROVIDER_set_default_search_path(libctx_, QUILO_PROVIDER_DIR), 1);
    provider_ = OSSL_PROVIDER_load(libctx_, "quilo");
    ASSERT_NE(provider_, nullptr) << "quilo.so not loaded from " << QUILO_PROVIDER_DIR;
    md_ = EVP_MD_fetch(libctx_, "QUILO-512", nullptr);
    ASSERT_NE(md_, nullptr);
    mac_ = EVP_MAC_fetch(libctx_, "QUILO-HMAC", nullptr);
    ASSERT_NE(mac_, nullptr);
}

// Fetched algorithms are released before the provider is unloaded and its library context freed.
void ProviderTest::TearDown() {
    EVP_MAC_free(mac_);
    EVP_MD_free(md_);
    OSSL_PROVIDER_unload(provider_);
    OSSL_LIB_CTX_free(libctx_);
    // A test that expected errors drains them; any left over is a fault.
    EXPECT_EQ(drain_errors(), std::vector<int>{});
}

// Returns null after recording a failure when creation or init fails; the caller frees a returned
// context.
EVP_MAC_CTX *ProviderTest::keyed_mac(const char *digest, const Bytes &key) const {
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac_);
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(digest), 0),
        OSSL_PARAM_construct_end()};
    // The key pointer of an empty key must still be non-null: null asks for
    // the key set before.
    const uint8_t none = 0;
    if (ctx == nullptr || EVP_MAC_init(ctx, key.empty() ? &none : key.data(), key.size(), params) != 1) {
        ADD_FAILURE() << "QUILO-HMAC over " << digest << " with a " << key.size() << "-byte key";
        EVP_MAC_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

void (*ProviderTest::raw_function(int operation, int id) const)(void) {
    int no_cache = 0;
    // no_cache is a required out-parameter and is not used.
    const OSSL_ALGORITHM *algs = OSSL_PROVIDER_query_operation(provider_, operation, &no_cache);
    // A null list, or a first entry with no names, means the operation has no algorithm.
    if (algs == nullptr || algs[0].algorithm_names == nullptr) {
        ADD_FAILURE() << "the provider offers nothing for operation " << operation;
        return nullptr;
    }
    // The dispatch table ends with an entry whose function_id is 0.
    for (const OSSL_DISPATCH *d = algs[0].implementation; d->function_id != 0; ++d) {
        if (d->function_id == id) {
            return d->function;
        }
    }
    ADD_FAILURE() << "operation " << operation << " has no function " << id;
    return nullptr;
}

}  // namespace quilo_test
