// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// QUILO-HMAC through the EVP MAC API, against HMAC computed from its
// definition over libquilo's one-shot hash.
#include <openssl/core_names.h>
#include <openssl/params.h>

#include "pattern.h"
#include "provider_fixture.h"

namespace quilo_test {
namespace {

using MacTest = ProviderTest;

constexpr size_t kMaxMac = 128;

Bytes mac_final(EVP_MAC_CTX *ctx) {
    Bytes out(kMaxMac);
    size_t len = 0;
    EXPECT_EQ(EVP_MAC_final(ctx, out.data(), &len, out.size()), 1);
    out.resize(len);
    return out;
}

// Key lengths relative to the block B of each digest: empty, shorter than,
// equal to and longer than B (the last ones are hashed first).
std::vector<size_t> key_lengths(size_t block) {
    return {0, 1, block - 1, block, block + 1, 2 * block + 5};
}

TEST_F(MacTest, EqualsHmacFromTheDefinitionForEveryDigestAndKeyLength) {
    const Bytes msg = make_bytes(500, Fill::Random, 3);
    for (const DigestChoice &d : kMacDigests) {
        const size_t block = static_cast<size_t>(2560 - 2 * d.bits) / 8;
        for (const size_t key_len : key_lengths(block)) {
            const Bytes key = make_bytes(key_len, Fill::Random, key_len + 100);
            EVP_MAC_CTX *ctx = keyed_mac(d.name, key);
            ASSERT_NE(ctx, nullptr);
            EXPECT_EQ(EVP_MAC_CTX_get_mac_size(ctx), static_cast<size_t>(d.bits) / 8);
            // Split in two, so that the inner hash is streamed.
            ASSERT_EQ(EVP_MAC_update(ctx, msg.data(), 77), 1);
            ASSERT_EQ(EVP_MAC_update(ctx, msg.data() + 77, msg.size() - 77), 1);
            EXPECT_EQ(mac_final(ctx), reference_hmac(d.bits, key, msg))
                << d.name << ", " << key_len << "-byte key";
            EVP_MAC_CTX_free(ctx);
        }
    }
}

TEST_F(MacTest, DigestDefaultsToQuilo512) {
    const Bytes key = make_bytes(20, Fill::Random, 1);
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac_);
    ASSERT_EQ(EVP_MAC_init(ctx, key.data(), key.size(), nullptr), 1);
    const Bytes abc = {'a', 'b', 'c'};
    ASSERT_EQ(EVP_MAC_update(ctx, abc.data(), abc.size()), 1);
    EXPECT_EQ(mac_final(ctx), reference_hmac(512, key, abc));
    EVP_MAC_CTX_free(ctx);
}

// Init without a key restarts with the key set before; a later change of
// digest re-keys with the same key.
TEST_F(MacTest, ReinitKeepsTheKeyAcrossMessagesAndDigests) {
    const Bytes key = make_bytes(300, Fill::Random, 2);  // longer than every block
    const Bytes m1 = make_bytes(10, Fill::Random, 5), m2 = make_bytes(400, Fill::Random, 6);
    EVP_MAC_CTX *ctx = keyed_mac("QUILO-512", key);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(EVP_MAC_update(ctx, m1.data(), m1.size()), 1);
    EXPECT_EQ(mac_final(ctx), reference_hmac(512, key, m1));

    ASSERT_EQ(EVP_MAC_init(ctx, nullptr, 0, nullptr), 1);
    ASSERT_EQ(EVP_MAC_update(ctx, m2.data(), m2.size()), 1);
    EXPECT_EQ(mac_final(ctx), reference_hmac(512, key, m2));

    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>("quilo-1024"), 0),
        OSSL_PARAM_construct_end()};
    ASSERT_EQ(EVP_MAC_init(ctx, nullptr, 0, params), 1);
    ASSERT_EQ(EVP_MAC_update(ctx, m2.data(), m2.size()), 1);
    EXPECT_EQ(mac_final(ctx), reference_hmac(1024, key, m2));
    EVP_MAC_CTX_free(ctx);
}

// A duplicate taken mid-message finishes on its own, with its own copy of
// the key: the original is freed first.
TEST_F(MacTest, DuplicateMidMessageContinuesIndependently) {
    const Bytes key = make_bytes(40, Fill::Random, 9), msg = make_bytes(300, Fill::Random, 10);
    EVP_MAC_CTX *ctx = keyed_mac("QUILO-768", key);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(EVP_MAC_update(ctx, msg.data(), 150), 1);
    EVP_MAC_CTX *dup = EVP_MAC_CTX_dup(ctx);
    ASSERT_NE(dup, nullptr);
    ASSERT_EQ(EVP_MAC_update(ctx, msg.data(), 1), 1);
    EVP_MAC_CTX_free(ctx);

    ASSERT_EQ(EVP_MAC_update(dup, msg.data() + 150, 150), 1);
    EXPECT_EQ(mac_final(dup), reference_hmac(768, key, msg));
    ASSERT_EQ(EVP_MAC_init(dup, nullptr, 0, nullptr), 1);
    EXPECT_EQ(mac_final(dup), reference_hmac(768, key, {}));
    EVP_MAC_CTX_free(dup);
}

}  // namespace
}  // namespace quilo_test
