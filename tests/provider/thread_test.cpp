// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Many threads hash and MAC through one library context, one provider and
// shared fetched algorithms, each with contexts of its own: the provider
// keeps no state of its own for them to race on. Built as its own
// executable so that it can run under ThreadSanitizer.
#include <openssl/core_names.h>
#include <openssl/params.h>

#include <atomic>
#include <thread>

#include "pattern.h"
#include "provider_fixture.h"

namespace quilo_test {
namespace {

using ThreadTest = ProviderTest;

TEST_F(ThreadTest, ThreadsHashAndMacAtOnce) {
    constexpr int kThreads = 6, kRounds = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const DigestChoice &d = kMacDigests[t % 3];
            // Odd threads fetch for themselves, racing the fetch cache too.
            const bool own_fetch = t % 2 == 1;
            EVP_MD *md = own_fetch ? EVP_MD_fetch(libctx_, "QUILO-512", nullptr) : md_;
            EVP_MD_CTX *mdctx = EVP_MD_CTX_new();
            EVP_MAC_CTX *macctx = EVP_MAC_CTX_new(mac_);
            for (int r = 0; r < kRounds; ++r) {
                const Bytes msg = make_bytes(static_cast<size_t>(r * 37 + t), Fill::Random, r * 100 + t);
                const Bytes key = make_bytes(static_cast<size_t>(r * 11 % 300), Fill::Random, r);
                uint8_t out[128];
                unsigned int len = 0;
                size_t mac_len = 0;
                const uint8_t none = 0;
                const OSSL_PARAM params[] = {
                    OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(d.name), 0),
                    OSSL_PARAM_construct_end()};
                const bool digest_ok = EVP_DigestInit_ex2(mdctx, md, nullptr) == 1 &&
                                       EVP_DigestUpdate(mdctx, msg.data(), msg.size()) == 1 &&
                                       EVP_DigestFinal_ex(mdctx, out, &len) == 1 &&
                                       Bytes(out, out + len) == quilo_digest(512, msg);
                const bool mac_ok =
                    EVP_MAC_init(macctx, key.empty() ? &none : key.data(), key.size(), params) == 1 &&
                    EVP_MAC_update(macctx, msg.data(), msg.size()) == 1 &&
                    EVP_MAC_final(macctx, out, &mac_len, sizeof out) == 1 &&
                    Bytes(out, out + mac_len) == reference_hmac(d.bits, key, msg);
                failures += !digest_ok + !mac_ok;
            }
            EVP_MAC_CTX_free(macctx);
            EVP_MD_CTX_free(mdctx);
            if (own_fetch) {
                EVP_MD_free(md);  // the same object as md_, one reference more
            }
        });
    }
    for (auto &th : threads) {
        th.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace quilo_test
