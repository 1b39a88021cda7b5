// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// libquilo's avx2 engine against the same engine with the round it had
// before, which copied the state every round (avx2_copying_engine.cpp), in
// one process: quilo_hash's engine calls on each, taking turns call by call
// (quilo_bench::run_pair), for a short message, a page and a large buffer.
// The ratio printed at the end is the median of the per-turn time ratios,
// engine / copying round; below 1 the engine is faster.
//
//     avx2_round_compare [--benchmark_min_time=2]
#include <benchmark/benchmark.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "avx2_copying_engine.h"
#include "bench_timing.h"
#include "dispatch.h"
#include "hasher_internal.h"
#include "mode.h"
#include "wipe.h"

namespace {

using quilo_bench::kSizes;
using quilo_bench::message;

// quilo_hash on engine `e`: the engine calls hash_on makes, in its order.
void hash_with(const quilo::Engine &e, int32_t bits, const uint8_t *data, size_t len, uint8_t *digest) {
    const size_t rate = quilo::rate_bytes(bits);
    alignas(64) uint8_t state[quilo::kStateBytes];
    alignas(64) uint8_t tail[2 * quilo::kMaxRateBytes];
    e.init(state);
    const size_t blocks = len / rate;
    if (blocks > 0) {
        e.absorb(state, data, blocks, rate);
    }
    const size_t rest = len - blocks * rate;
    e.absorb(state, tail, quilo::pad_tail(data + blocks * rate, 8 * rest, rate, tail), rate);
    quilo::wipe(tail, sizeof tail);
    quilo::squeeze(e, state, bits, digest);
    quilo::wipe(state, sizeof state);
}

// Short messages are hashed several times a turn, so that a turn is long
// beside the cost of reading the counter.
int calls_per_turn(size_t n) { return n < 4096 ? 16 : 1; }

void register_pair(int32_t bits, size_t n) {
    const std::string name = "Quilo-" + std::to_string(bits) + "/avx2-vs-copying-round/" + std::to_string(n);
    quilo_bench::add(name, [=](benchmark::State &state) {
        const uint8_t *data = message().data();
        uint8_t engine[128], copying[128], library[128];
        hash_with(quilo::engine(quilo::kEngineAvx2), bits, data, n, engine);
        hash_with(quilo_bench::engine_avx2_copying, bits, data, n, copying);
        const size_t bytes = static_cast<size_t>(bits) / 8;
        if (quilo::hash_on(quilo::kEngineAvx2, bits, data, n, library) != QUILO_OK ||
            memcmp(engine, library, bytes) != 0 || memcmp(copying, library, bytes) != 0) {
            state.SkipWithError("the engines disagree on the digest");
            return;
        }
        const int calls = calls_per_turn(n);
        auto batch = [&](const quilo::Engine &e) {
            for (int k = 0; k < calls; ++k) {
                hash_with(e, bits, data, n, engine);
            }
            return true;
        };
        quilo_bench::run_pair(
            state, n * static_cast<size_t>(calls), [&] { return batch(quilo::engine(quilo::kEngineAvx2)); },
            [&] { return batch(quilo_bench::engine_avx2_copying); });
    });
}

class PairReporter : public quilo_bench::BestTicksReporter {
public:
    using BestTicksReporter::BestTicksReporter;

    void print_pairs() const {
        std::printf("\navx2 engine against the copying round (ticks per byte, medians; ratio: median of\n"
                    "the per-turn time ratios, engine / copying round):\n");
        for (const std::string &name : order_) {
            const auto it = pairs_.find(name);
            if (it != pairs_.end()) {
                std::printf("  %-44s %8.2f  copying %8.2f  %5.3fx\n", name.c_str(), it->second.ticks,
                            it->second.base, it->second.ratio);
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
    if (!quilo::engine_usable(quilo::kEngineAvx2)) {
        std::fprintf(stderr, "this processor does not run the avx2 engine\n");
        return 0;
    }
    message();
    for (int32_t bits : {512, 768, 1024}) {
        for (size_t n : kSizes) {
            register_pair(bits, n);
        }
    }
    PairReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_pairs();
    benchmark::Shutdown();
    return 0;
}
