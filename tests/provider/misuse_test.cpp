// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Bad input to the provider: null and finished contexts, an unknown digest
// for the MAC, a missing key, an output buffer too small. Each must fail
// with 0 (or NULL) and an error on the queue, and write nothing.
#include <openssl/core_dispatch.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/params.h>
#include <openssl/proverr.h>

#include <functional>

#include "provider_fixture.h"

namespace quilo_test {
namespace {

using MisuseTest = ProviderTest;

// Calls the provider's dispatch functions directly, because EVP checks for a null context itself
// and never passes one on; each entry must fail on its own and put an error on the queue.
TEST_F(MisuseTest, EveryEntryRefusesANullContext) {
    // Each pointer comes from the first digest or MAC implementation's dispatch table; a missing
    // function gives null and an added failure.
    const auto dnew = provider_function<OSSL_FUNC_digest_newctx_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_NEWCTX);
    const auto ddup = provider_function<OSSL_FUNC_digest_dupctx_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_DUPCTX);
    const auto dinit = provider_function<OSSL_FUNC_digest_init_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_INIT);
    const auto dupd = provider_function<OSSL_FUNC_digest_update_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_UPDATE);
    const auto dfin = provider_function<OSSL_FUNC_digest_final_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_FINAL);
    const auto done = provider_function<OSSL_FUNC_digest_digest_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_DIGEST);
    const auto mnew = provider_function<OSSL_FUNC_mac_newctx_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_NEWCTX);
    const auto mdup = provider_function<OSSL_FUNC_mac_dupctx_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_DUPCTX);
    const auto minit = provider_function<OSSL_FUNC_mac_init_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_INIT);
    const auto mupd = provider_function<OSSL_FUNC_mac_update_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_UPDATE);
    const auto mfin = provider_function<OSSL_FUNC_mac_final_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_FINAL);
    const auto mset = provider_function<OSSL_FUNC_mac_set_ctx_params_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_SET_CTX_PARAMS);
    const auto mget = provider_function<OSSL_FUNC_mac_get_ctx_params_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_GET_CTX_PARAMS);
    // Every pointer must be present before the table below calls them, since calling a null one
    // would crash rather than fail.
    ASSERT_TRUE(dnew && ddup && dinit && dupd && dfin && done && mnew && mdup && minit && mupd && mfin && mset &&
                mget);

    // Zeroed so that the loop at the end can see whether any refused final or one-shot call wrote
    // into it.
    uint8_t out[128] = {0};
    size_t len = 0;
    const uint8_t key[4] = {1, 2, 3, 4};
    // An empty parameter list, holding only the terminator, so that set and get can fail only
    // because of the null context.
    OSSL_PARAM none[] = {OSSL_PARAM_construct_end()};
    // Each call returns true when it succeeded (a non-null context or 1), which is what
    // expect_refused expects to be false.
    const struct {
        const char *what;
        std::function<bool()> call;
    } cases[] = {
        {"digest newctx", [&] { return dnew(nullptr) != nullptr; }},
        {"digest dupctx", [&] { return ddup(nullptr) != nullptr; }},
        {"digest init", [&] { return dinit(nullptr, nullptr) == 1; }},
        {"digest update", [&] { return dupd(nullptr, key, sizeof key) == 1; }},
        {"digest final", [&] { return dfin(nullptr, out, &len, sizeof out) == 1; }},
        {"digest one-shot", [&] { return done(nullptr, key, sizeof key, out, &len, sizeof out) == 1; }},
        {"mac newctx", [&] { return mnew(nullptr) != nullptr; }},
        {"mac dupctx", [&] { return mdup(nullptr) != nullptr; }},
        {"mac init", [&] { return minit(nullptr, key, sizeof key, nullptr) == 1; }},
        {"mac update", [&] { return mupd(nullptr, key, sizeof key) == 1; }},
        {"mac final", [&] { return mfin(nullptr, out, &len, sizeof out) == 1; }},
        {"mac set_ctx_params", [&] { return mset(nullptr, none) == 1; }},
        {"mac get_ctx_params", [&] { return mget(nullptr, none) == 1; }},
    };
    for (const auto &c : cases) {
        // The mask strips the flag bits from the common reason code, so it compares equal to the
        // bare reason that ERR_GET_REASON gives in drain_errors.
        expect_refused(c.what, c.call, ERR_R_PASSED_NULL_PARAMETER & ERR_REASON_MASK);
    }
    // Every byte still 0: no refused call wrote output.
    for (const uint8_t b : out) {
        ASSERT_EQ(b, 0);
    }
}

TEST_F(MisuseTest, FinishedContextsRefuseMoreInput) {
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    uint8_t out[EVP_MAX_MD_SIZE];
    // Final right after init finishes the hash of the empty message, leaving the context finished.
    ASSERT_EQ(EVP_DigestInit_ex2(md, md_, nullptr), 1);
    ASSERT_EQ(EVP_DigestFinal_ex(md, out, nullptr), 1);
    // No reason is given for the digest refusals, so any error on the queue satisfies them.
    expect_refused("digest update after final", [&] { return EVP_DigestUpdate(md, "a", 1) == 1; });
    expect_refused("second digest final", [&] { return EVP_DigestFinal_ex(md, out, nullptr) == 1; });
    // A new init starts over.
    ASSERT_EQ(EVP_DigestInit_ex2(md, md_, nullptr), 1);
    // After the refusals, a new init and final must give Quilo-512 of the empty message in the
    // first 64 bytes of out.
    ASSERT_EQ(EVP_DigestFinal_ex(md, out, nullptr), 1);
    EXPECT_EQ(Bytes(out, out + 64), quilo_digest(512, {}));
    EVP_MD_CTX_free(md);

    // The MAC is finished at once, with no update, so the next calls meet a finished context.
    EVP_MAC_CTX *mac = keyed_mac("QUILO-512", {1, 2, 3});
    ASSERT_NE(mac, nullptr);
    size_t len = 0;
    ASSERT_EQ(EVP_MAC_final(mac, out, &len, sizeof out), 1);
    // Unlike the digest, the MAC refusals must carry PROV_R_INVALID_STATE.
    expect_refused("mac update after final", [&] { return EVP_MAC_update(mac, out, 1) == 1; },
                   PROV_R_INVALID_STATE);
    expect_refused("second mac final", [&] { return EVP_MAC_final(mac, out, &len, sizeof out) == 1; },
                   PROV_R_INVALID_STATE);
    EVP_MAC_CTX_free(mac);
}

TEST_F(MisuseTest, MacRefusesAnUnknownDigestAndKeepsTheLastGoodOne) {
    EVP_MAC_CTX *mac = keyed_mac("QUILO-768", {1, 2, 3});
    ASSERT_NE(mac, nullptr);
    // Names the MAC does not take: another provider's digest, a length not offered, a name with a
    // suffix, and an empty name.
    for (const char *name : {"SHA256", "QUILO-256", "QUILO-512x", ""}) {
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(name), 0),
            OSSL_PARAM_construct_end()};
        // The same name is refused both through set_params and through the params of init, each
        // with PROV_R_INVALID_DIGEST.
        expect_refused(name, [&] { return EVP_MAC_CTX_set_params(mac, params) == 1; }, PROV_R_INVALID_DIGEST);
        expect_refused(name, [&] { return EVP_MAC_init(mac, nullptr, 0, params) == 1; }, PROV_R_INVALID_DIGEST);
    }
    // 96 bytes is 768 / 8, so every refused name left QUILO-768 in place.
    EXPECT_EQ(EVP_MAC_CTX_get_mac_size(mac), 96u);
    EVP_MAC_CTX_free(mac);
}

TEST_F(MisuseTest, MacWithoutAKeyRefusesToStart) {
    EVP_MAC_CTX *mac = EVP_MAC_CTX_new(mac_);
    uint8_t out[64] = {0};
    size_t len = 0;
    // A new context has no key before it, so init with a null key has nothing to restart with and
    // refuses with PROV_R_NO_KEY_SET, as do update and final.
    expect_refused("init", [&] { return EVP_MAC_init(mac, nullptr, 0, nullptr) == 1; }, PROV_R_NO_KEY_SET);
    expect_refused("update", [&] { return EVP_MAC_update(mac, out, 1) == 1; }, PROV_R_NO_KEY_SET);
    expect_refused("final", [&] { return EVP_MAC_final(mac, out, &len, sizeof out) == 1; }, PROV_R_NO_KEY_SET);
    EVP_MAC_CTX_free(mac);
}

// The provider checks the size itself, below EVP's own check: each buffer
// is exactly as large as stated, so a write past it is an AddressSanitizer
// finding, and must stay untouched.
TEST_F(MisuseTest, OutputBufferOneByteShortIsRefusedUntouched) {
    // The free functions are fetched too, since these contexts are made by the provider's own
    // newctx and must be freed the same way.
    const auto dnew = provider_function<OSSL_FUNC_digest_newctx_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_NEWCTX);
    const auto dfree = provider_function<OSSL_FUNC_digest_freectx_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_FREECTX);
    const auto dinit = provider_function<OSSL_FUNC_digest_init_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_INIT);
    const auto dfin = provider_function<OSSL_FUNC_digest_final_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_FINAL);
    const auto done = provider_function<OSSL_FUNC_digest_digest_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_DIGEST);
    const auto mnew = provider_function<OSSL_FUNC_mac_newctx_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_NEWCTX);
    const auto mfree = provider_function<OSSL_FUNC_mac_freectx_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_FREECTX);
    const auto minit = provider_function<OSSL_FUNC_mac_init_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_INIT);
    const auto mfin = provider_function<OSSL_FUNC_mac_final_fn *>(OSSL_OP_MAC, OSSL_FUNC_MAC_FINAL);
    ASSERT_TRUE(dnew && dfree && dinit && dfin && done && mnew && mfree && minit && mfin);
    size_t len = 0;

    // 63 bytes of 0xAA, one short of the 64-byte Quilo-512 output of the first digest
    // implementation.
    Bytes out(63, 0xAA);
    // provctx() hands over the provider's own context, as the core would when it creates the
    // context.
    void *d = dnew(provctx());
    ASSERT_EQ(dinit(d, nullptr), 1);
    expect_refused("digest final", [&] { return dfin(d, out.data(), &len, out.size()) == 1; },
                   PROV_R_OUTPUT_BUFFER_TOO_SMALL);
    // A null input with length 0 is the empty message; only the short output buffer is at fault.
    expect_refused("digest one-shot", [&] { return done(provctx(), nullptr, 0, out.data(), &len, out.size()) == 1; },
                   PROV_R_OUTPUT_BUFFER_TOO_SMALL);
    EXPECT_EQ(out, Bytes(63, 0xAA));
    // The refusal did not finish the context.
    Bytes full(64);
    // A 64-byte buffer on the same context now succeeds, and gives the digest of the empty
    // message.
    ASSERT_EQ(dfin(d, full.data(), &len, full.size()), 1);
    EXPECT_EQ(full, quilo_digest(512, {}));
    dfree(d);

    // For each MAC digest the buffer is one short of its output; QUILO-768, for example, gives 96
    // bytes against a 95-byte buffer.
    for (const DigestChoice &dc : kMacDigests) {
        const size_t size = static_cast<size_t>(dc.bits) / 8;
        Bytes small(size - 1, 0xAA);
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(dc.name), 0),
            OSSL_PARAM_construct_end()};
        const uint8_t key[3] = {1, 2, 3};
        void *m = mnew(provctx());
        // Key and digest are set in the same init call.
        ASSERT_EQ(minit(m, key, sizeof key, params), 1);
        expect_refused(dc.name, [&] { return mfin(m, small.data(), &len, small.size()) == 1; },
                       PROV_R_OUTPUT_BUFFER_TOO_SMALL);
        EXPECT_EQ(small, Bytes(size - 1, 0xAA)) << dc.name;
        mfree(m);
    }
}

}  // namespace
}  // namespace quilo_test
