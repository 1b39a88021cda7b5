// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Two builds of libquilo side by side in one process, on each engine: the
// time of init + update + final on a hasher, and of quilo_hash, for a short
// message and a large buffer, and of quilo_hash_many on four short ones; and the large buffer fed one block per update,
// where the state moves between the hasher and the registers every block. The repetitions of the two builds alternate,
// so both see the same load on a shared machine, and each line gives the
// median over repetitions of the ratio after / before (1.00: no change).
// Time is this thread's processor time, so that the slices other programs
// take on a loaded machine are not counted.
//
//     libquilo_compare BEFORE.so AFTER.so [repetitions]
//
// The hasher sits at a 64-byte boundary for both builds, and for the second
// build also one byte past it, the worst place for its state's moves.
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "quilo_hasher.h"

namespace {

using quilo_bench::message;

double thread_ns() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e9 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec);
}

struct Api {
    void *handle = nullptr;
    int32_t (*init)(quilo_hasher *, int32_t);
    int32_t (*update)(quilo_hasher *, const void *, size_t);
    int32_t (*final)(quilo_hasher *, uint8_t *);
    int32_t (*hash)(int32_t, const void *, size_t, uint8_t *);
    int32_t (*hash_many)(int32_t, size_t, const void *const *, const size_t *, uint8_t *);
    const char *(*engine)(void);
};

template <typename F>
bool bind(void *handle, const char *name, F &fn) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
    return fn != nullptr;
}

// The library at `path`, loaded afresh, so that its first call chooses the
// engine QUILO_ENGINE names now.
bool load(const char *path, Api &api) {
    api.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (api.handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return false;
    }
    return bind(api.handle, "quilo_hasher_init", api.init) && bind(api.handle, "quilo_hasher_update", api.update) &&
           bind(api.handle, "quilo_hasher_final", api.final) && bind(api.handle, "quilo_hash", api.hash) &&
           bind(api.handle, "quilo_hash_many", api.hash_many) && bind(api.handle, "quilo_engine", api.engine);
}

// Room for a hasher at any offset up to 63 past a 64-byte boundary.
struct alignas(64) Slab {
    uint8_t bytes[64 + sizeof(quilo_hasher)];
};

// One side of a comparison: a build, and where its hasher sits (-1: the
// one-call hash, no hasher; -2: quilo_hash_many of four such messages).
struct Side {
    const Api *api;
    int offset;
};

// The Quilo-512 block: updates of this size absorb one block each.
constexpr size_t kBlockBytes = 192;

// Nanoseconds per call of `calls` back-to-back hashes of `n` bytes, given to
// the hasher in updates of `piece` bytes; the last digest goes to `digest`.
double time_batch(const Side &side, Slab &slab, size_t n, size_t piece, int calls, uint8_t *digest) {
    const uint8_t *data = message().data();
    bool ok = true;
    const double t0 = thread_ns();
    for (int k = 0; k < calls; ++k) {
        if (side.offset == -2) {
            const void *four[4] = {data, data + n, data + 2 * n, data + 3 * n};
            const size_t lens[4] = {n, n, n, n};
            uint8_t digests[4 * 64];
            ok = side.api->hash_many(512, 4, four, lens, digests) == QUILO_OK && ok;
            memcpy(digest, digests, 64);
        } else if (side.offset < 0) {
            ok = side.api->hash(512, data, n, digest) == QUILO_OK && ok;
        } else {
            quilo_hasher *h = reinterpret_cast<quilo_hasher *>(slab.bytes + side.offset);
            ok = side.api->init(h, 512) == QUILO_OK && ok;
            for (size_t at = 0; at < n; at += piece) {
                ok = side.api->update(h, data + at, std::min(piece, n - at)) == QUILO_OK && ok;
            }
            ok = side.api->final(h, digest) == QUILO_OK && ok;
        }
    }
    const double t1 = thread_ns();
    if (!ok) {
        std::fprintf(stderr, "a hash failed\n");
        exit(1);
    }
    return (t1 - t0) / calls;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// Runs `sides` (the first is the baseline) in alternating order for
// `repetitions` rounds and prints one line per later side.
void compare(const std::string &label, const std::vector<Side> &sides, const std::vector<std::string> &names,
             size_t n, size_t piece, int repetitions) {
    const int calls = n <= 4096 ? 200 : 1;
    Slab slab;
    std::vector<std::vector<double>> ticks(sides.size()), ratios(sides.size());
    std::vector<double> round(sides.size());
    uint8_t first[QUILO_MAX_DIGEST_BYTES], digest[QUILO_MAX_DIGEST_BYTES];
    // A warm-up, which also checks that every side computes the same digest.
    for (size_t s = 0; s < sides.size(); ++s) {
        time_batch(sides[s], slab, n, piece, calls, s == 0 ? first : digest);
        if (s > 0 && memcmp(first, digest, 64) != 0) {
            std::fprintf(stderr, "%s: the builds disagree on the digest\n", label.c_str());
            exit(1);
        }
    }
    for (int r = 0; r < repetitions; ++r) {
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t s = r % 2 == 0 ? k : sides.size() - 1 - k;
            round[s] = time_batch(sides[s], slab, n, piece, calls, digest);
        }
        for (size_t s = 0; s < sides.size(); ++s) {
            ticks[s].push_back(round[s]);
            ratios[s].push_back(round[s] / round[0]);
        }
    }
    for (size_t s = 1; s < sides.size(); ++s) {
        std::printf("%-34s %-10s %12.0f %12.0f   %6.4f  [%6.4f, %6.4f]\n", label.c_str(), names[s].c_str(),
                    quantile(ticks[0], 0.5), quantile(ticks[s], 0.5), quantile(ratios[s], 0.5),
                    quantile(ratios[s], 0.25), quantile(ratios[s], 0.75));
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s BEFORE.so AFTER.so [repetitions]\n", argv[0]);
        return 2;
    }
    const int repetitions = argc > 3 ? atoi(argv[3]) : 101;
    setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured
    message();
    std::printf("Quilo-512, %d alternated repetitions; ns per call are medians, the ratio after / before\n"
                "is the median of the per-repetition ratios, with its quartiles.\n\n",
                repetitions);
    std::printf("%-34s %-10s %12s %12s   %6s\n", "engine / size / call", "after", "before", "after", "ratio");
    for (const char *engine : {"portable", "avx2", "avx512"}) {
        setenv("QUILO_ENGINE", engine, 1);
        Api before, after;
        if (!load(argv[1], before) || !load(argv[2], after)) {
            return 1;
        }
        if (strcmp(before.engine(), engine) != 0 || strcmp(after.engine(), engine) != 0) {
            std::printf("%-34s skipped: this processor does not run it\n", engine);
        } else {
            const std::vector<Side> hashers = {{&before, 0}, {&after, 0}, {&after, 1}};
            const std::vector<std::string> places = {"", "aligned", "offset 1"};
            for (size_t n : {size_t{64}, size_t{1} << 20}) {
                const std::string at = std::string(engine) + " / " + std::to_string(n) + " B / ";
                compare(at + "init+update+final", hashers, places, n, n, repetitions);
                compare(at + "quilo_hash", {{&before, -1}, {&after, -1}}, {"", "one call"}, n, n, repetitions);
                if (n <= 4096) {
                    compare(at + "quilo_hash_many, 4", {{&before, -2}, {&after, -2}}, {"", "four"}, n, n, repetitions);
                }
            }
            compare(std::string(engine) + " / 1048576 B / 192-B updates", hashers, places, size_t{1} << 20,
                    kBlockBytes, repetitions);
        }
        dlclose(before.handle);
        dlclose(after.handle);
        unsetenv("QUILO_ENGINE");
    }
    return 0;
}
