// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// QUILO-512 through the EVP digest API, against libquilo.
#include <openssl/core_dispatch.h>

#include <algorithm>
#include <random>

#include "pattern.h"
#include "provider_fixture.h"

namespace quilo_test {
namespace {

using DigestTest = ProviderTest;

// Lengths around the 192-byte block, where buffering changes course.
const size_t kLengths[] = {0, 1, 63, 191, 192, 193, 383, 384, 1000, 65536 + 7};

Bytes evp_digest(EVP_MD_CTX *ctx, const EVP_MD *md, const Bytes &msg,
                 const std::vector<size_t> &cuts) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    EXPECT_EQ(EVP_DigestInit_ex2(ctx, md, nullptr), 1);
    size_t at = 0;
    for (const size_t cut : cuts) {
        EXPECT_EQ(EVP_DigestUpdate(ctx, msg.data() + at, cut - at), 1);
        at = cut;
    }
    EXPECT_EQ(EVP_DigestUpdate(ctx, msg.data() + at, msg.size() - at), 1);
    EXPECT_EQ(EVP_DigestFinal_ex(ctx, out.data(), &len), 1);
    out.resize(len);
    return out;
}

TEST_F(DigestTest, DescribesItselfAsA64ByteDigestWithTheRateAsBlock) {
    EXPECT_EQ(EVP_MD_get_size(md_), 64);
    EXPECT_EQ(EVP_MD_get_block_size(md_), 192);
    EXPECT_TRUE(EVP_MD_is_a(md_, "QUILO512"));
    EXPECT_STREQ(OSSL_PROVIDER_get0_name(EVP_MD_get0_provider(md_)), "quilo");
}

// The longer digests would overflow every EVP_MAX_MD_SIZE buffer; they must
// stay out of the digest table.
TEST_F(DigestTest, OffersNoDigestLongerThanEvpMaxMdSize) {
    for (const char *name : {"QUILO-768", "QUILO-1024"}) {
        EVP_MD *md = EVP_MD_fetch(libctx_, name, nullptr);
        EXPECT_EQ(md, nullptr) << name;
        EVP_MD_free(md);
    }
    drain_errors();
}

TEST_F(DigestTest, OneShotEqualsLibquilo) {
    for (const size_t n : kLengths) {
        const Bytes msg = make_bytes(n, Fill::Random, n);
        Bytes out(EVP_MAX_MD_SIZE);
        unsigned int len = 0;
        ASSERT_EQ(EVP_Digest(msg.data(), msg.size(), out.data(), &len, md_, nullptr), 1);
        out.resize(len);
        EXPECT_EQ(out, quilo_digest(512, msg)) << n << " bytes";
    }
}

TEST_F(DigestTest, StreamedOverRandomSplitPointsEqualsLibquilo) {
    std::mt19937_64 rng(2024);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    for (const size_t n : kLengths) {
        const Bytes msg = make_bytes(n, Fill::Random, n + 1);
        const Bytes want = quilo_digest(512, msg);
        for (int round = 0; round < 20; ++round) {
            std::vector<size_t> cuts(rng() % 6);
            for (size_t &c : cuts) {
                c = n == 0 ? 0 : rng() % (n + 1);
            }
            std::sort(cuts.begin(), cuts.end());
            EXPECT_EQ(evp_digest(ctx, md_, msg, cuts), want) << n << " bytes, round " << round;
        }
    }
    EVP_MD_CTX_free(ctx);
}

// A copy taken mid-stream goes on independently of the original: the
// common prefix is hashed once, then each side gets its own suffix.
TEST_F(DigestTest, CopyMidStreamContinuesIndependently) {
    const Bytes msg = make_bytes(1000, Fill::Random, 7);
    for (const size_t prefix : {size_t{0}, size_t{100}, size_t{192}, size_t{500}}) {
        EVP_MD_CTX *a = EVP_MD_CTX_new(), *b = EVP_MD_CTX_new();
        ASSERT_EQ(EVP_DigestInit_ex2(a, md_, nullptr), 1);
        ASSERT_EQ(EVP_DigestUpdate(a, msg.data(), prefix), 1);
        ASSERT_EQ(EVP_MD_CTX_copy_ex(b, a), 1);
        ASSERT_EQ(EVP_DigestUpdate(a, msg.data() + prefix, msg.size() - prefix), 1);
        ASSERT_EQ(EVP_DigestUpdate(b, "tail", 4), 1);

        Bytes da(64), db(64);
        ASSERT_EQ(EVP_DigestFinal_ex(b, db.data(), nullptr), 1);
        ASSERT_EQ(EVP_DigestFinal_ex(a, da.data(), nullptr), 1);
        Bytes other(msg.begin(), msg.begin() + static_cast<long>(prefix));
        other.insert(other.end(), {'t', 'a', 'i', 'l'});
        EXPECT_EQ(da, quilo_digest(512, msg)) << prefix;
        EXPECT_EQ(db, quilo_digest(512, other)) << prefix;
        EVP_MD_CTX_free(a);
        EVP_MD_CTX_free(b);
    }
}

// EVP never calls the one-shot entry in OpenSSL 3.0, so it is called here
// straight from the provider's table.
TEST_F(DigestTest, ProviderOneShotEntryEqualsLibquilo) {
    const auto digest = provider_function<OSSL_FUNC_digest_digest_fn *>(OSSL_OP_DIGEST, OSSL_FUNC_DIGEST_DIGEST);
    ASSERT_NE(digest, nullptr);
    for (const size_t n : kLengths) {
        const Bytes msg = make_bytes(n, Fill::Random, n + 2);
        Bytes out(64);
        size_t len = 0;
        ASSERT_EQ(digest(provctx(), msg.data(), msg.size(), out.data(), &len, out.size()), 1);
        EXPECT_EQ(len, 64u);
        EXPECT_EQ(out, quilo_digest(512, msg)) << n << " bytes";
    }
}

}  // namespace
}  // namespace quilo_test
