// Throughput of every built Quilo library, of each engine of libquilo, and
// of three OpenSSL digests, in one run: bytes per second and
// time-stamp-counter ticks per byte, for a short message, a page and a large
// buffer.
//
// Run with --benchmark_repetitions=N: the aggregates then include the
// minimum, the figure least disturbed by other work on the machine.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dispatch.h"
#include "hasher_internal.h"
#include "bench_timing.h"
#include "quilo.h"
#include "quilo_hasher.h"

namespace {

using quilo_bench::add;
using quilo_bench::kSizes;
using quilo_bench::message;
using quilo_bench::run;

struct LibraryPath {
    const char *name;
    const char *path;
};

// Every Quilo library of this build, written in by CMake.
constexpr LibraryPath kLibraries[] = {
#include "quilo_libraries.inc"
};

constexpr int32_t kDigestBits[] = {512, 768, 1024};

void register_quilo(const LibraryPath &lib, quilo_crypthash_fn crypt_hash) {
    for (int32_t bits : kDigestBits) {
        for (size_t n : kSizes) {
            const std::string name = "Quilo-" + std::to_string(bits) + "/" + lib.name + "/" + std::to_string(n);
            add(name, [=](benchmark::State &state) {
                uint8_t digest[128];
                run(state, n, [&](const uint8_t *data, size_t len) {
                    return crypt_hash(bits, data, 8 * static_cast<uint64_t>(len), digest) == 0;
                });
            });
        }
    }
}

// libquilo on one engine as an application streams: init, one update of
// the whole message, final; and the same megabyte fed in 4 KiB updates.
void register_libquilo(quilo::EngineId id) {
    const std::string engine = quilo::engine(id).name;
    for (int32_t bits : kDigestBits) {
        for (size_t n : kSizes) {
            const std::string name = "Quilo-" + std::to_string(bits) + "/libquilo-" + engine + "/" + std::to_string(n);
            add(name, [=](benchmark::State &state) {
                uint8_t digest[128];
                quilo_hasher h;
                run(state, n, [&](const uint8_t *data, size_t len) {
                    return quilo::hasher_init_on(&h, bits, id) == QUILO_OK &&
                           quilo_hasher_update(&h, data, len) == QUILO_OK &&
                           quilo_hasher_final(&h, digest) == QUILO_OK;
                });
            });
        }
        const size_t n = kSizes[2];
        add("Quilo-" + std::to_string(bits) + "/libquilo-" + engine + "-4KiB-updates/" + std::to_string(n),
            [=](benchmark::State &state) {
                uint8_t digest[128];
                quilo_hasher h;
                run(state, n, [&](const uint8_t *data, size_t len) {
                    bool ok = quilo::hasher_init_on(&h, bits, id) == QUILO_OK;
                    for (size_t at = 0; at < len; at += 4096) {
                        ok = quilo_hasher_update(&h, data + at, 4096) == QUILO_OK && ok;
                    }
                    return quilo_hasher_final(&h, digest) == QUILO_OK && ok;
                });
            });
    }
}

// Returns the fetched digest, which the caller frees after the run.
EVP_MD *register_openssl(const char *label, const char *algorithm) {
    // One explicit fetch up front, so the calls time the digest and not the
    // provider look-up that a legacy EVP_MD would repeat on every call.
    EVP_MD *md = EVP_MD_fetch(nullptr, algorithm, nullptr);
    if (md == nullptr) {
        std::fprintf(stderr, "OpenSSL has no %s; skipped\n", algorithm);
        return nullptr;
    }
    for (size_t n : kSizes) {
        add(std::string(label) + "/openssl/" + std::to_string(n), [=](benchmark::State &state) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            run(state, n, [&](const uint8_t *data, size_t bytes) {
                return EVP_Digest(data, bytes, digest, &len, md, nullptr) == 1;
            });
        });
    }
    return md;
}

// Ends the run with ratios from its own figures.
class RatioReporter : public quilo_bench::BestTicksReporter {
public:
    using BestTicksReporter::BestTicksReporter;

    // Time of each libquilo benchmark relative to quilo_fast's CryptHash
    // for the same digest length and size.
    void print_libquilo_ratios() const {
        std::printf("\nlibquilo relative to quilo_fast (time per byte, fastest call; below 1 is faster):\n");
        for (const std::string &name : order_) {
            const size_t engine_at = name.find("/libquilo-");
            if (engine_at == std::string::npos) {
                continue;
            }
            const std::string fast = name.substr(0, engine_at) + "/fast" + name.substr(name.rfind('/'));
            const auto it = best_.find(fast);
            if (it != best_.end() && it->second > 0) {
                std::printf("  %-44s %8.2f ticks/B  %5.3fx\n", name.c_str(), best_.at(name),
                            best_.at(name) / it->second);
            }
        }
    }

    // Speed of each Quilo benchmark relative to SHA3-512 at the same size.
    void print_ratios() const {
        std::printf("\nThroughput relative to SHA3-512 at the same size (ticks per byte, fastest call):\n");
        for (const std::string &name : order_) {
            const double ticks = best_.at(name);
            if (name.rfind("Quilo-", 0) != 0) {
                continue;
            }
            const std::string size = name.substr(name.rfind('/') + 1);
            const auto sha3 = best_.find("SHA3-512/openssl/" + size);
            if (sha3 != best_.end() && ticks > 0) {
                std::printf("  %-44s %8.2f ticks/B  %5.2fx\n", name.c_str(), ticks, sha3->second / ticks);
            }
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
    for (unsigned id = 0; id < quilo::kEngineCount; ++id) {
        if (quilo::engine_usable(id)) {
            register_libquilo(static_cast<quilo::EngineId>(id));
        }
    }
    EVP_MD *const digests[] = {register_openssl("SHA-512", "SHA2-512"),
                               register_openssl("SHA3-512", "SHA3-512"),
                               register_openssl("BLAKE2b-512", "BLAKE2B-512")};
    // Counters in columns; colour only on a terminal.
    RatioReporter reporter(isatty(STDOUT_FILENO)
                               ? benchmark::ConsoleReporter::OO_ColorTabular
                               : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    reporter.print_libquilo_ratios();
    benchmark::Shutdown();
    for (EVP_MD *md : digests) {
        EVP_MD_free(md);  // null is allowed
    }
    for (void *handle : handles) {
        dlclose(handle);
    }
    return 0;
}
