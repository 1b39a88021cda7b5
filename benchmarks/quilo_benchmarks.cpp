// Throughput of every built Quilo library and of three OpenSSL digests, in
// one run: bytes per second and time-stamp-counter ticks per byte, for a
// short message, a page and a large buffer.
//
// Run with --benchmark_repetitions=N: the aggregates then include the
// minimum, the figure least disturbed by other work on the machine.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quilo.h"

namespace {

struct LibraryPath {
    const char *name;
    const char *path;
};

// Every Quilo library of this build, written in by CMake.
constexpr LibraryPath kLibraries[] = {
#include "quilo_libraries.inc"
};

constexpr size_t kSizes[] = {64, 4096, 1 << 20};
constexpr int32_t kDigestBits[] = {512, 768, 1024};

const std::vector<uint8_t> &message() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(1 << 20);
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (uint8_t &byte : b) {  // xorshift: cheap bytes without structure
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            byte = static_cast<uint8_t>(x);
        }
        return b;
    }();
    return bytes;
}

// Reads the time-stamp counter once all earlier instructions are done.
inline uint64_t ticks_now() {
    _mm_lfence();
    const uint64_t t = __rdtsc();
    _mm_lfence();
    return t;
}

// The cost of reading the counter twice, taken off every timed call.
uint64_t counter_overhead() {
    static const uint64_t overhead = [] {
        uint64_t best = UINT64_MAX;
        for (int i = 0; i < 10000; ++i) {
            const uint64_t t0 = ticks_now();
            best = std::min(best, ticks_now() - t0);
        }
        return best;
    }();
    return overhead;
}

// Times `hash` over n bytes per call. Bytes per second come from the
// library's clock over all iterations; ticks per byte from the fastest
// single call, since a call that the scheduler interrupts only ever gets
// slower.
template <typename Hash>
void run(benchmark::State &state, size_t n, Hash hash) {
    const uint8_t *data = message().data();
    const uint64_t overhead = counter_overhead();
    uint64_t best = UINT64_MAX;
    for (auto _ : state) {
        const uint64_t t0 = ticks_now();
        hash(data, n);
        benchmark::ClobberMemory();
        best = std::min(best, ticks_now() - t0);
    }
    const double call = static_cast<double>(best > overhead ? best - overhead : 0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.counters["ticks/B"] = call / static_cast<double>(n);
    state.counters["ticks/call"] = call;
}

double minimum(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

void add(const std::string &name, std::function<void(benchmark::State &)> fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->ComputeStatistics("min", minimum);
}

void register_quilo(const LibraryPath &lib, quilo_crypthash_fn crypt_hash) {
    for (int32_t bits : kDigestBits) {
        for (size_t n : kSizes) {
            const std::string name = "Quilo-" + std::to_string(bits) + "/" + lib.name + "/" + std::to_string(n);
            add(name, [=](benchmark::State &state) {
                uint8_t digest[128];
                run(state, n, [&](const uint8_t *data, size_t len) {
                    if (crypt_hash(bits, data, 8 * static_cast<uint64_t>(len), digest) != 0) {
                        state.SkipWithError("CryptHash failed");
                    }
                });
            });
        }
    }
}

void register_openssl(const char *label, const char *algorithm) {
    // One explicit fetch up front, so the calls time the digest and not the
    // provider look-up that a legacy EVP_MD would repeat on every call.
    EVP_MD *md = EVP_MD_fetch(nullptr, algorithm, nullptr);
    if (md == nullptr) {
        std::fprintf(stderr, "OpenSSL has no %s; skipped\n", algorithm);
        return;
    }
    for (size_t n : kSizes) {
        add(std::string(label) + "/openssl/" + std::to_string(n), [=](benchmark::State &state) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            run(state, n, [&](const uint8_t *data, size_t bytes) {
                if (EVP_Digest(data, bytes, digest, &len, md, nullptr) != 1) {
                    state.SkipWithError("EVP_Digest failed");
                }
            });
        });
    }
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    message();
    std::vector<void *> handles;
    for (const LibraryPath &lib : kLibraries) {
        void *handle = dlopen(lib.path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", lib.path, dlerror());
            return 1;
        }
        handles.push_back(handle);
        auto crypt_hash = reinterpret_cast<quilo_crypthash_fn>(dlsym(handle, "CryptHash"));
        if (crypt_hash == nullptr) {
            std::fprintf(stderr, "%s exports no CryptHash\n", lib.path);
            return 1;
        }
        register_quilo(lib, crypt_hash);
    }
    register_openssl("SHA-512", "SHA2-512");
    register_openssl("SHA3-512", "SHA3-512");
    register_openssl("BLAKE2b-512", "BLAKE2B-512");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (void *handle : handles) {
        dlclose(handle);
    }
    return 0;
}
