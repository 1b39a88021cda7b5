// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Throughput of every built Quilo library, of each engine of libquilo, and
// of three OpenSSL digests, in one run: bytes per second and
// time-stamp-counter ticks per byte, for a short message, a page and a large
// buffer; then libquilo's many-message call against one call per message,
// the two taking turns, for sets of 1 to 16 messages.
//
// Run with --benchmark_repetitions=N: the aggregates then include the
// minimum, the figure least disturbed by other work on the machine.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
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

// ---- Many messages: quilo_hash_many against one quilo_hash per message ----

// Message sets: `count` messages of one size, or of mixed sizes from 64 B to
// 64 KiB, spread evenly on a log scale, each read from its own place.
constexpr size_t kManyCounts[] = {1, 2, 4, 8, 16};
constexpr size_t kMixed = 0;  // the size that stands for mixed lengths
constexpr size_t kManySizes[] = {64, 4096, 1 << 20, kMixed};

struct MessageSet {
    std::vector<const void *> data;
    std::vector<size_t> lens;
    size_t total = 0;
};

MessageSet message_set(size_t count, size_t size) {
    // Room for 16 distinct megabytes: a real batch is not one buffer over and over.
    static const std::vector<uint8_t> bytes = quilo_bench::pattern(16 << 20);
    MessageSet set;
    uint64_t x = 0x2545F4914F6CDD1Dull;
    for (size_t i = 0; i < count; ++i) {
        size_t len = size;
        if (size == kMixed) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            len = static_cast<size_t>(64.0 * std::pow(1024.0, static_cast<double>(x % 1001) / 1000.0));
        }
        set.data.push_back(bytes.data() + set.total);
        set.lens.push_back(len);
        set.total += len;
    }
    return set;
}

// Each engine's many-message call beside one call per message on the same
// engine, taking turns; the ratio is the median of the two times' ratios.
// Engines without a multi-state form hash one by one, so only a few sets
// are shown for them.
void register_many(quilo::EngineId id) {
    const std::string engine = quilo::engine(id).name;
    const bool lockstep = quilo::lane_engine(id) != nullptr;
    for (int32_t bits : kDigestBits) {
        if (!lockstep && bits != 512) {
            continue;
        }
        for (size_t size : kManySizes) {
            for (size_t count : kManyCounts) {
                if (!lockstep && (count == 2 || count == 8 || (count == 16 && size > 4096))) {
                    continue;
                }
                const std::string name = "Quilo-" + std::to_string(bits) + "/libquilo-" + engine + "-many/" +
                                         std::to_string(count) + "x" + (size == kMixed ? "mixed" : std::to_string(size));
                add(name, [=](benchmark::State &state) {
                    const MessageSet set = message_set(count, size);
                    std::vector<uint8_t> digests(count * 128);
                    quilo_bench::run_pair(
                        state, set.total,
                        [&] {
                            return quilo::hash_many_on(id, bits, count, set.data.data(), set.lens.data(),
                                                       digests.data()) == QUILO_OK;
                        },
                        [&] {
                            bool ok = true;
                            for (size_t i = 0; i < count; ++i) {
                                ok = quilo::hash_on(id, bits, set.data[i], set.lens[i], digests.data() + i * 128) ==
                                         QUILO_OK && ok;
                            }
                            return ok;
                        });
                });
            }
        }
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

    // The many-message figures: each side's median ticks per byte of total
    // input and the median of their ratios.
    void print_many_ratios() const {
        if (pairs_.empty()) {
            return;
        }
        std::printf("\nMany messages: quilo_hash_many against one quilo_hash per message on the same engine\n"
                    "(ticks per byte of total input, medians; ratio: median of the per-turn time ratios):\n");
        for (const std::string &name : order_) {
            const auto it = pairs_.find(name);
            if (it != pairs_.end()) {
                std::printf("  %-44s %8.2f  one by one %8.2f  %5.3fx\n", name.c_str(), it->second.ticks,
                            it->second.base, it->second.ratio);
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
    for (unsigned id = quilo::kEngineCount; id-- > 0;) {
        if (quilo::engine_usable(id)) {
            register_many(static_cast<quilo::EngineId>(id));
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
    reporter.print_many_ratios();
    benchmark::Shutdown();
    for (EVP_MD *md : digests) {
        EVP_MD_free(md);  // null is allowed
    }
    for (void *handle : handles) {
        dlclose(handle);
    }
    return 0;
}
