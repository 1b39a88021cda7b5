// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx2 engine's lanes against one message after another on its
// one-state form, in one process, on any processor with AVX2 (the engine is
// named, whatever dispatch would choose): quilo_hash_many against one
// quilo_hash per message (Quilo-512), and the lanes alone (lanes_avx2) on
// one to four lanes against as many one-state absorbs. Each repetition times
// both sides, in alternating order, so both see the same load on a shared
// machine; each line gives the median over repetitions of the ratio
// lanes / one after another (below 1: the lanes are faster). Time is this
// thread's processor time.
//
//     avx2_lanes_compare [repetitions]
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_timing.h"
#include "dispatch.h"
#include "engine.h"
#include "hasher_internal.h"

namespace {

double thread_ns() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e9 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec);
}

double time_of(const std::function<void()> &f) {
    const double t0 = thread_ns();
    f();
    return thread_ns() - t0;
}

// The median of the per-repetition ratios `lanes` / `one`, and the median
// time of one call of `one` in microseconds. Each side runs `calls` times a
// repetition, so that a short call is not lost in the clock's noise.
void compare(const char *what, int repetitions, int calls, const std::function<void()> &one_call,
             const std::function<void()> &lanes_call) {
    const auto one = [&] {
        for (int i = 0; i < calls; ++i) {
            one_call();
        }
    };
    const auto lanes = [&] {
        for (int i = 0; i < calls; ++i) {
            lanes_call();
        }
    };
    one();  // warm up caches and the clock
    lanes();
    std::vector<double> ratios, base;
    for (int r = 0; r < repetitions; ++r) {
        double a, b;
        if (r % 2 == 0) {
            a = time_of(one);
            b = time_of(lanes);
        } else {
            b = time_of(lanes);
            a = time_of(one);
        }
        ratios.push_back(b / a);
        base.push_back(a);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(base.begin(), base.end());
    std::printf("| %-34s | %10.1f | %5.3f |\n", what, base[base.size() / 2] / 1e3 / calls, ratios[ratios.size() / 2]);
}

}  // namespace

int main(int argc, char **argv) {
    const int repetitions = argc > 1 ? atoi(argv[1]) : 21;
    if (!quilo::engine_usable(quilo::kEngineAvx2)) {
        std::printf("this processor or system does not run AVX2\n");
        return 1;
    }
    const quilo::EngineId avx2 = quilo::kEngineAvx2;
    const std::vector<uint8_t> &bytes = quilo_bench::message();
    std::printf("| %-34s | %10s | %5s |\n", "Quilo-512, engine avx2", "one (us)", "ratio");
    std::printf("|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(12, '-').c_str(),
                std::string(7, '-').c_str());

    // Whole messages: n messages of len bytes, each its own slice of the
    // buffer (1 MiB messages share it).
    struct Set {
        const char *what;
        size_t count, len;
    };
    const Set sets[] = {
        {"hash_many, 4 x 1 MiB", 4, 1 << 20},  {"hash_many, 3 x 1 MiB", 3, 1 << 20},
        {"hash_many, 2 x 1 MiB", 2, 1 << 20},  {"hash_many, 8 x 4 KiB", 8, 4096},
        {"hash_many, 4 x 4 KiB", 4, 4096},     {"hash_many, 16 x 64 B", 16, 64},
        {"hash_many, 1 x 1 MiB", 1, 1 << 20},  {"hash_many, 1 x 64 B", 1, 64},
    };
    for (const Set &s : sets) {
        std::vector<const void *> data;
        std::vector<size_t> lens(s.count, s.len);
        for (size_t i = 0; i < s.count; ++i) {
            data.push_back(bytes.data() + (i * s.len) % bytes.size());
        }
        std::vector<uint8_t> digests(64 * s.count);
        // About 4 MiB a repetition on each side.
        const int calls = static_cast<int>(std::max<size_t>(1, (size_t{4} << 20) / (s.count * s.len)));
        compare(
            s.what, repetitions, calls,
            [&] {
                for (size_t i = 0; i < s.count; ++i) {
                    quilo::hash_on(avx2, 512, data[i], lens[i], digests.data() + 64 * i);
                }
            },
            [&] { quilo::hash_many_on(avx2, 512, s.count, data.data(), lens.data(), digests.data()); });
    }

    // The lane form alone: 256 blocks of 128 bytes in each lane.
    constexpr size_t kBlocks = 256, kRate = 128;
    alignas(64) static uint8_t states[4][quilo::kStateBytes];
    for (size_t n = 1; n <= 4; ++n) {
        uint8_t *st[4] = {states[0], states[1], states[2], states[3]};
        const uint8_t *in[4];
        for (size_t k = 0; k < 4; ++k) {
            in[k] = bytes.data() + k * kBlocks * kRate;
        }
        char what[64];
        std::snprintf(what, sizeof what, "lanes_avx2, %zu lanes x 32 KiB", n);
        compare(
            what, repetitions, 1,
            [&] {
                for (size_t k = 0; k < n; ++k) {
                    quilo::engine_avx2.absorb(st[k], in[k], kBlocks, kRate);
                }
            },
            [&] { quilo::lanes_avx2.absorb(st, in, n, kBlocks, kRate); });
    }
    return 0;
}
