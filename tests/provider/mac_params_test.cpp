// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// QUILO-HMAC's parameters set between updates. A refused set_params or init
// changes nothing: the MAC size, the key and the message so far stay, which a
// twin context that never saw the call shows. An accepted one restarts the
// MAC with the new digest or key.
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/params.h>
#include <openssl/proverr.h>

#include <string>

#include "kat.h"
#include "pattern.h"
#include "provider_fixture.h"

namespace quilo_test {
namespace {

using MacParamsTest = ProviderTest;

constexpr size_t kSplit = 100;  // the call comes after this many message bytes

// The final into a heap block of exactly the size the context reports, so
// a longer write is an AddressSanitizer finding.
Bytes final_exact(EVP_MAC_CTX *ctx) {
    Bytes out(EVP_MAC_CTX_get_mac_size(ctx));
    size_t len = 0;
    EXPECT_EQ(EVP_MAC_final(ctx, out.data(), &len, out.size()), 1);
    EXPECT_EQ(len, out.size());
    return out;
}

std::string hex(const Bytes &b) { return to_hex(b.data(), b.size()); }

OSSL_PARAM digest_param(const char *name) {
    return OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(name), 0);
}

OSSL_PARAM key_param(const Bytes &key) {
    return OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, const_cast<uint8_t *>(key.data()),
                                             key.size());
}

// A parameter of the given type whose data pointer is NULL.
OSSL_PARAM null_param(const char *name, unsigned int type) {
    return {name, type, nullptr, 9, OSSL_PARAM_UNMODIFIED};
}

struct CallCase {
    std::string what;
    std::vector<OSSL_PARAM> params;  // without the end marker
};

// The ways a host gets the parameters wrong, alone and beside a valid one.
// `other` is a digest other than the context's, so that a half-applied call
// shows in the MAC size.
std::vector<CallCase> refused_calls(const char *other, const Bytes &new_key) {
    static char *kPointer = const_cast<char *>("QUILO-512");
    static const uint8_t kDigestBytes[] = {'Q', 'U', 'I', 'L', 'O', '-', '5', '1', '2'};
    const OSSL_PARAM digest_as_octets = OSSL_PARAM_construct_octet_string(
        OSSL_MAC_PARAM_DIGEST, const_cast<uint8_t *>(kDigestBytes), sizeof kDigestBytes);
    const OSSL_PARAM digest_as_pointer = OSSL_PARAM_construct_utf8_ptr(OSSL_MAC_PARAM_DIGEST, &kPointer, 0);
    const OSSL_PARAM key_as_text =
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_KEY, const_cast<char *>("secret"), 0);
    const OSSL_PARAM key_as_pointer = {OSSL_MAC_PARAM_KEY, OSSL_PARAM_OCTET_PTR, nullptr, 0,
                                       OSSL_PARAM_UNMODIFIED};
    return {
        {"unknown digest", {digest_param("SHA256")}},
        {"digest of a length Quilo lacks", {digest_param("QUILO-256")}},
        {"digest as octets", {digest_as_octets}},
        {"digest as a UTF-8 pointer", {digest_as_pointer}},
        {"digest with NULL data", {null_param(OSSL_MAC_PARAM_DIGEST, OSSL_PARAM_UTF8_STRING)}},
        {"key as UTF-8", {key_as_text}},
        {"key as an octet pointer with NULL data", {key_as_pointer}},
        {"key with NULL data", {null_param(OSSL_MAC_PARAM_KEY, OSSL_PARAM_OCTET_STRING)}},
        {"valid digest, key as UTF-8", {digest_param(other), key_as_text}},
        {"key as UTF-8, valid digest", {key_as_text, digest_param(other)}},
        {"valid digest, key with NULL data",
         {digest_param(other), null_param(OSSL_MAC_PARAM_KEY, OSSL_PARAM_OCTET_STRING)}},
        {"valid key, unknown digest", {key_param(new_key), digest_param("SHA256")}},
        {"valid key, digest with NULL data",
         {key_param(new_key), null_param(OSSL_MAC_PARAM_DIGEST, OSSL_PARAM_UTF8_STRING)}},
        {"valid key, digest as octets", {key_param(new_key), digest_as_octets}},
    };
}

// How the call reaches the provider: set_params, or init with the key set
// before or with a new key.
enum class Via { kSetParams, kInit, kInitWithKey };

bool call(EVP_MAC_CTX *ctx, Via via, std::vector<OSSL_PARAM> params, const Bytes &new_key) {
    params.push_back(OSSL_PARAM_construct_end());
    switch (via) {
    case Via::kSetParams:
        return EVP_MAC_CTX_set_params(ctx, params.data()) == 1;
    case Via::kInit:
        return EVP_MAC_init(ctx, nullptr, 0, params.data()) == 1;
    case Via::kInitWithKey:
        return EVP_MAC_init(ctx, new_key.data(), new_key.size(), params.data()) == 1;
    }
    return false;
}

const char *via_name(Via via) {
    return via == Via::kSetParams ? "set_params" : via == Via::kInit ? "init" : "init with a key";
}

TEST_F(MacParamsTest, ARefusedCallBetweenUpdatesChangesNothing) {
    const Bytes key = make_bytes(70, Fill::Random, 1);  // longer than Quilo-1024's block
    const Bytes new_key = make_bytes(9, Fill::Random, 2);
    const Bytes msg = make_bytes(450, Fill::Random, 3);
    for (const DigestChoice &start : kMacDigests) {
        const char *other = start.bits == 1024 ? "QUILO-512" : "QUILO-1024";
        const Bytes want = reference_hmac(start.bits, key, msg);
        for (const CallCase &c : refused_calls(other, new_key)) {
            for (const Via via : {Via::kSetParams, Via::kInit, Via::kInitWithKey}) {
                const std::string what = std::string(start.name) + ", " + via_name(via) + ": " + c.what;
                EVP_MAC_CTX *ctx = keyed_mac(start.name, key);
                EVP_MAC_CTX *twin = keyed_mac(start.name, key);
                ASSERT_TRUE(ctx != nullptr && twin != nullptr) << what;
                ASSERT_EQ(EVP_MAC_update(ctx, msg.data(), kSplit), 1);
                ASSERT_EQ(EVP_MAC_update(twin, msg.data(), kSplit), 1);

                expect_refused(what, [&] { return call(ctx, via, c.params, new_key); });
                EXPECT_EQ(EVP_MAC_CTX_get_mac_size(ctx), EVP_MAC_CTX_get_mac_size(twin)) << what;

                ASSERT_EQ(EVP_MAC_update(ctx, msg.data() + kSplit, msg.size() - kSplit), 1);
                ASSERT_EQ(EVP_MAC_update(twin, msg.data() + kSplit, msg.size() - kSplit), 1);
                const std::string got = hex(final_exact(ctx));
                EXPECT_EQ(got, hex(final_exact(twin))) << what;
                EXPECT_EQ(got, hex(want)) << what;
                EVP_MAC_CTX_free(ctx);
                EVP_MAC_CTX_free(twin);
            }
        }
    }
}

// The two cases as reported: keyed for one length, then a valid digest of
// the other length beside a key given as text.
TEST_F(MacParamsTest, ARefusedKeyLeavesTheLengthOfTheKeyedHashers) {
    const Bytes key = {1, 2, 3}, msg = make_bytes(300, Fill::Random, 4);
    const struct {
        DigestChoice keyed;
        const char *asked;
    } cases[] = {{{"QUILO-1024", 1024}, "QUILO-512"}, {{"QUILO-512", 512}, "QUILO-1024"}};
    for (const auto &c : cases) {
        EVP_MAC_CTX *ctx = keyed_mac(c.keyed.name, key);
        ASSERT_NE(ctx, nullptr);
        const OSSL_PARAM params[] = {
            digest_param(c.asked),
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_KEY, const_cast<char *>("secret"), 0),
            OSSL_PARAM_construct_end()};
        expect_refused(c.asked, [&] { return EVP_MAC_CTX_set_params(ctx, params) == 1; });
        EXPECT_EQ(EVP_MAC_CTX_get_mac_size(ctx), static_cast<size_t>(c.keyed.bits) / 8) << c.asked;
        ASSERT_EQ(EVP_MAC_update(ctx, msg.data(), msg.size()), 1);
        EXPECT_EQ(hex(final_exact(ctx)), hex(reference_hmac(c.keyed.bits, key, msg))) << c.asked;
        EVP_MAC_CTX_free(ctx);
    }
}

// An accepted call restarts the MAC with what it set; an empty list changes
// nothing and so does not restart.
TEST_F(MacParamsTest, AnAcceptedCallBetweenUpdatesRestartsWithWhatItSet) {
    const Bytes key = make_bytes(30, Fill::Random, 5), new_key = make_bytes(200, Fill::Random, 6);
    const Bytes msg = make_bytes(400, Fill::Random, 7);
    const Bytes rest(msg.begin() + kSplit, msg.end());
    // A name in a block of exactly its length, without a terminating zero:
    // the provider must read no further than the parameter's size.
    const std::string unterminated = "quilo-768";
    Bytes name_block(unterminated.begin(), unterminated.end());
    const OSSL_PARAM bare_name = {OSSL_MAC_PARAM_DIGEST, OSSL_PARAM_UTF8_STRING, name_block.data(),
                                  name_block.size(), OSSL_PARAM_UNMODIFIED};
    const OSSL_PARAM empty_key = {OSSL_MAC_PARAM_KEY, OSSL_PARAM_OCTET_STRING, nullptr, 0,
                                  OSSL_PARAM_UNMODIFIED};
    const struct {
        const char *what;
        std::vector<OSSL_PARAM> params;
        int32_t bits;
        Bytes key;
        Bytes msg;
    } cases[] = {
        {"nothing", {}, 512, key, msg},
        {"digest", {digest_param("QUILO-1024")}, 1024, key, rest},
        {"key", {key_param(new_key)}, 512, new_key, rest},
        {"key, digest", {key_param(new_key), digest_param("QUILO768")}, 768, new_key, rest},
        {"digest without a terminating zero", {bare_name}, 768, key, rest},
        {"empty key with NULL data", {empty_key}, 512, {}, rest},
    };
    for (const auto &c : cases) {
        EVP_MAC_CTX *ctx = keyed_mac("QUILO-512", key);
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(EVP_MAC_update(ctx, msg.data(), kSplit), 1);
        ERR_clear_error();
        ASSERT_TRUE(call(ctx, Via::kSetParams, c.params, {})) << c.what << ": " << drain_errors().size();
        EXPECT_EQ(EVP_MAC_CTX_get_mac_size(ctx), static_cast<size_t>(c.bits) / 8) << c.what;
        ASSERT_EQ(EVP_MAC_update(ctx, rest.data(), rest.size()), 1);
        EXPECT_EQ(hex(final_exact(ctx)), hex(reference_hmac(c.bits, c.key, c.msg))) << c.what;
        EVP_MAC_CTX_free(ctx);
    }
}

// Init refused for want of a key keeps the digest it was asked to set.
TEST_F(MacParamsTest, InitWithoutAKeyKeepsTheDigest) {
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac_);
    const OSSL_PARAM params[] = {digest_param("QUILO-1024"), OSSL_PARAM_construct_end()};
    expect_refused("init", [&] { return EVP_MAC_init(ctx, nullptr, 0, params) == 1; }, PROV_R_NO_KEY_SET);
    EXPECT_EQ(EVP_MAC_CTX_get_mac_size(ctx), 64u);
    EVP_MAC_CTX_free(ctx);
}

}  // namespace
}  // namespace quilo_test
