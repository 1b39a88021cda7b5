// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// What every benchmark of this folder times with: the message bytes, the
// time-stamp counter, and the run loop that reports bytes per second and
// ticks per byte from the fastest call.
#ifndef QUILO_BENCH_TIMING_H
#define QUILO_BENCH_TIMING_H

#include <benchmark/benchmark.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quilo_bench {

// A short message, a page and a large buffer.
constexpr size_t kSizes[] = {64, 4096, 1 << 20};

// n bytes without structure (xorshift), cheap to make.
inline std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> b(n);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (uint8_t &byte : b) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        byte = static_cast<uint8_t>(x);
    }
    return b;
}

inline const std::vector<uint8_t> &message() {
    static const std::vector<uint8_t> bytes = pattern(1 << 20);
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
inline uint64_t counter_overhead() {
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

// Times `hash` (returning false on failure) over n bytes per call. Bytes per
// second come from the library's clock over all iterations; ticks per byte
// from the fastest single call, since a call that the scheduler interrupts
// only ever gets slower.
template <typename Hash>
void run(benchmark::State &state, size_t n, Hash hash) {
    const uint8_t *data = message().data();
    const uint64_t overhead = counter_overhead();
    uint64_t best = UINT64_MAX;
    for (auto _ : state) {
        const uint64_t t0 = ticks_now();
        if (!hash(data, n)) {
            state.SkipWithError("the hash failed");
            break;
        }
        benchmark::ClobberMemory();
        best = std::min(best, ticks_now() - t0);
    }
    const double call = static_cast<double>(best > overhead ? best - overhead : 0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.counters["ticks/B"] = call / static_cast<double>(n);
    state.counters["ticks/call"] = call;
}

inline double minimum(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

inline double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Times two ways of doing the same work over `bytes` bytes, taking turns
// call by call (and which goes first) in one loop, so that the load on the
// machine falls on both alike. Reports the median ticks per byte of each,
// and the median of the per-turn ratios `first` / `second` as "ratio",
// the figure that holds up on a loaded machine.
template <typename First, typename Second>
void run_pair(benchmark::State &state, size_t bytes, First first, Second second) {
    const uint64_t overhead = counter_overhead();
    std::vector<double> a, b, ratio;
    bool ok = true;
    auto time = [&](auto &&fn) {
        const uint64_t t0 = ticks_now();
        ok = fn() && ok;
        benchmark::ClobberMemory();
        const uint64_t t = ticks_now() - t0;
        return static_cast<double>(t > overhead ? t - overhead : 1);
    };
    for (auto _ : state) {
        double ta, tb;
        if (a.size() % 2 == 0) {
            ta = time(first);
            tb = time(second);
        } else {
            tb = time(second);
            ta = time(first);
        }
        a.push_back(ta);
        b.push_back(tb);
        ratio.push_back(ta / tb);
    }
    if (!ok) {
        state.SkipWithError("the hash failed");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(2 * bytes));
    state.counters["ticks/B"] = median(a) / static_cast<double>(bytes);
    state.counters["base ticks/B"] = median(b) / static_cast<double>(bytes);
    state.counters["ratio"] = median(ratio);
}

// Registers a benchmark whose aggregates include the minimum over repetitions.
inline void add(const std::string &name, std::function<void(benchmark::State &)> fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->ComputeStatistics("min", minimum);
}

// The console table, and beside it the fastest ticks per byte of every
// benchmark in the order they ran, so that a run can end with ratios taken
// from that run alone.
class BestTicksReporter : public benchmark::ConsoleReporter {
public:
    explicit BestTicksReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            const auto counter = run.counters.find("ticks/B");
            const auto ratio = run.counters.find("ratio");
            // Over repetitions, a pair's figures are the medians of its medians.
            if (ratio != run.counters.end() && !run.error_occurred &&
                (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")) {
                pairs_[run.run_name.str()] = {counter->second.value, run.counters.at("base ticks/B").value,
                                              ratio->second.value};
            }
            // Single runs, or the minimum over repetitions when only the
            // aggregates are reported.
            const bool usable = run.run_type == Run::RT_Iteration || run.aggregate_name == "min";
            if (!usable || run.error_occurred || counter == run.counters.end()) {
                continue;
            }
            const std::string name = run.run_name.str();
            const auto it = best_.find(name);
            if (it == best_.end()) {
                order_.push_back(name);
                best_[name] = counter->second.value;
            } else {
                it->second = std::min(it->second, counter->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    // A run_pair benchmark's medians: its ticks per byte, the other side's,
    // and the median of their ratios.
    struct Pair {
        double ticks, base, ratio;
    };
    std::vector<std::string> order_;
    std::map<std::string, double> best_;
    std::map<std::string, Pair> pairs_;
};

}  // namespace quilo_bench

#endif  // QUILO_BENCH_TIMING_H
