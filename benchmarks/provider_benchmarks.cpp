// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// What the OpenSSL provider costs: Quilo-512 through EVP (quilo.so over
// libquilo) beside libquilo's quilo_hash called directly, and beside
// OpenSSL's SHA3-512 and SHA-512 through the same EVP calls, in one run.
// Bytes per second and time-stamp-counter ticks per byte (fastest call),
// at 64 B, 4 KiB and 1 MiB; the run ends with the EVP/libquilo ratios.
//
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true
// for the minimum over repetitions.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "quilo_hasher.h"

namespace {

using quilo_bench::add;
using quilo_bench::kSizes;
using quilo_bench::message;
using quilo_bench::run;


// libquilo's one-shot call, the figure the provider is held to, and its
// incremental calls, which the provider makes on the same data.
void register_libquilo() {
    for (const size_t n : kSizes) {
        add("Quilo-512/libquilo/" + std::to_string(n), [=](benchmark::State &state) {
            uint8_t digest[64];
            run(state, n, [&](const uint8_t *data, size_t len) {
                return quilo_hash(512, data, len, digest) == QUILO_OK;
            });
        });
        add("Quilo-512/libquilo-incremental/" + std::to_string(n), [=](benchmark::State &state) {
            uint8_t digest[64];
            quilo_hasher h;
            run(state, n, [&](const uint8_t *data, size_t len) {
                return quilo_hasher_init(&h, 512) == QUILO_OK && quilo_hasher_update(&h, data, len) == QUILO_OK &&
                       quilo_hasher_final(&h, digest) == QUILO_OK;
            });
        });
    }
}

// Two ways programs call a digest through EVP: EVP_Digest, which sets up
// and frees a context on every call, and one context reused with
// EVP_DigestInit_ex2 / Update / Final_ex.
void register_evp(const std::string &label, const EVP_MD *md) {
    for (const size_t n : kSizes) {
        add(label + "/evp/" + std::to_string(n), [=](benchmark::State &state) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            run(state, n, [&](const uint8_t *data, size_t bytes) {
                return EVP_Digest(data, bytes, digest, &len, md, nullptr) == 1;
            });
        });
        add(label + "/evp-reused-ctx/" + std::to_string(n), [=](benchmark::State &state) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            EVP_MD_CTX *ctx = EVP_MD_CTX_new();
            run(state, n, [&](const uint8_t *data, size_t bytes) {
                return EVP_DigestInit_ex2(ctx, md, nullptr) == 1 && EVP_DigestUpdate(ctx, data, bytes) == 1 &&
                       EVP_DigestFinal_ex(ctx, digest, &len) == 1;
            });
            EVP_MD_CTX_free(ctx);
        });
    }
}

// Ends the run with ratios from its own figures.
class RatioReporter : public quilo_bench::BestTicksReporter {
public:
    using BestTicksReporter::BestTicksReporter;

    // Each EVP figure as time relative to libquilo at the same size (1.00 is
    // no overhead), and SHA3-512 throughput relative to it.
    void print_ratios() const {
        std::printf("\nTime per call relative to Quilo-512/libquilo at the same size (fastest call):\n");
        for (const std::string &name : order_) {
            const std::string size = name.substr(name.rfind('/') + 1);
            const auto base = best_.find("Quilo-512/libquilo/" + size);
            if (name.rfind("Quilo-512/libquilo/", 0) == 0 || base == best_.end() || base->second <= 0) {
                continue;
            }
            std::printf("  %-36s %8.2f ticks/B  %5.3fx\n", name.c_str(), best_.at(name),
                        best_.at(name) / base->second);
        }
    }

};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    message();
    // The quilo provider beside the default one, in the default library
    // context, as an openssl.cnf would load them.
    OSSL_PROVIDER_set_default_search_path(nullptr, QUILO_PROVIDER_DIR);
    OSSL_PROVIDER *quilo = OSSL_PROVIDER_load(nullptr, "quilo");
    OSSL_PROVIDER *deflt = OSSL_PROVIDER_load(nullptr, "default");
    // Fetched once up front, so the calls time the digest, not the look-up.
    EVP_MD *quilo512 = EVP_MD_fetch(nullptr, "QUILO-512", nullptr);
    EVP_MD *sha3 = EVP_MD_fetch(nullptr, "SHA3-512", nullptr);
    EVP_MD *sha512 = EVP_MD_fetch(nullptr, "SHA2-512", nullptr);
    if (quilo == nullptr || deflt == nullptr || quilo512 == nullptr || sha3 == nullptr || sha512 == nullptr) {
        std::fprintf(stderr, "cannot load the quilo provider from %s, or fetch the digests\n", QUILO_PROVIDER_DIR);
        return 1;
    }
    std::printf("libquilo engine: %s\n", quilo_engine());
    register_libquilo();
    register_evp("Quilo-512", quilo512);
    register_evp("SHA3-512", sha3);
    register_evp("SHA-512", sha512);

    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    EVP_MD_free(sha512);
    EVP_MD_free(sha3);
    EVP_MD_free(quilo512);
    OSSL_PROVIDER_unload(deflt);
    OSSL_PROVIDER_unload(quilo);
    return 0;
}
