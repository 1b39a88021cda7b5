// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The quilo provider loaded into a library context of the test's own, the
// digests and MACs it must produce computed from their definitions over
// libquilo's one-shot quilo_hash, and access to the provider's dispatch
// tables for the calls EVP never makes.
#ifndef QUILO_TEST_PROVIDER_FIXTURE_H
#define QUILO_TEST_PROVIDER_FIXTURE_H

#include <gtest/gtest.h>
#include <openssl/core.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "reference_hmac.h"

namespace quilo_test {

// The digest names QUILO-HMAC takes, with their lengths in bits.
struct DigestChoice {
    const char *name;
    int32_t bits;
};
extern const DigestChoice kMacDigests[3];

// Pops every error on this thread's queue and returns their reason codes,
// oldest first.
std::vector<int> drain_errors();

// Runs `call`, which returns whether it succeeded, and expects a refusal
// with `reason` (or any reason when 0) on the error queue.
void expect_refused(const std::string &what, const std::function<bool()> &call, int reason = 0);

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A MAC context for QUILO-HMAC over `digest`, keyed with `key`.
    EVP_MAC_CTX *keyed_mac(const char *digest, const Bytes &key) const;

    // The provider's own function `id` of the first implementation of
    // `operation` (OSSL_OP_DIGEST or OSSL_OP_MAC), cast to type F.
    template <typename F>
    F provider_function(int operation, int id) const {
        return reinterpret_cast<F>(raw_function(operation, id));
    }
    void *provctx() const { return OSSL_PROVIDER_get0_provider_ctx(provider_); }

    OSSL_LIB_CTX *libctx_ = nullptr;
    OSSL_PROVIDER *provider_ = nullptr;
    EVP_MD *md_ = nullptr;
    EVP_MAC *mac_ = nullptr;

private:
    void (*raw_function(int operation, int id) const)(void);
};

}  // namespace quilo_test

#endif  // QUILO_TEST_PROVIDER_FIXTURE_H
