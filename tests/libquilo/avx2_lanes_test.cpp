// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx2 engine's multi-state forms against its one-state absorb: for each
// rate and each number of lanes, every lane's state must come out as the
// one-state engine leaves it, and no byte outside the lanes' states may change.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "dispatch.h"
#include "engine.h"
#include "pattern.h"

namespace {

constexpr size_t kState = quilo::kStateBytes;

// A random state in nibble form: every byte below 16, as the engines keep it.
std::vector<uint8_t> random_state(uint64_t seed) {
    std::vector<uint8_t> s = quilo_test::make_bytes(kState, quilo_test::Fill::Random, seed);
    for (uint8_t &b : s) {
        b &= 0x0F;
    }
    return s;
}

// Names the first differing byte by word, where a fault in one row's word
// move or in one nibble of the packed bytes shows.
void expect_same_state(const uint8_t *want, const uint8_t *got) {
    for (size_t i = 0; i < kState; ++i) {
        if (want[i] != got[i]) {
            ADD_FAILURE() << "first difference at nibble byte " << i << " (row " << i / 64 << ", word " << i / 16
                          << ", nibble " << i % 16 << "): want " << int(want[i]) << ", got " << int(got[i]);
            return;
        }
    }
}

struct LanesCase {
    size_t rate;
    size_t lanes;
    size_t blocks;
};

class Avx2Lanes : public ::testing::TestWithParam<LanesCase> {
protected:
    void SetUp() override {
        if (!((quilo::usable_engines(quilo::read_cpu_features()) >> quilo::kEngineAvx2) & 1)) {
            GTEST_SKIP() << "this processor or system does not run AVX2";
        }
    }
};

// One lane runs the one-state engine, two the plain pair, three the pair and
// the one-state engine, four the packed quad. The states sit at odd
// addresses, each its own, between guard bytes; the data too.
TEST_P(Avx2Lanes, AbsorbAsTheOneStateEngineDoes) {
    const LanesCase c = GetParam();
    constexpr size_t kGap = 24;
    std::vector<uint8_t> arena(4 * (kState + kGap) + kGap, 0xA5);
    std::vector<std::vector<uint8_t>> want, data;
    uint8_t *states[4];
    const uint8_t *in[4];
    for (size_t k = 0; k < c.lanes; ++k) {
        want.push_back(random_state(100 * c.rate + 10 * c.lanes + k));
        states[k] = arena.data() + kGap + k * (kState + kGap) + 2 * k + 1;
        memcpy(states[k], want[k].data(), kState);
        data.push_back(quilo_test::make_bytes(c.blocks * c.rate + k + 1, quilo_test::Fill::Random, 50 + k));
        in[k] = data[k].data() + k + 1;
        quilo::engine_avx2.absorb(want[k].data(), in[k], c.blocks, c.rate);
    }
    std::vector<uint8_t> outside = arena;
    quilo::lanes_avx2.absorb(states, in, c.lanes, c.blocks, c.rate);
    for (size_t k = 0; k < c.lanes; ++k) {
        SCOPED_TRACE("lane " + std::to_string(k));
        expect_same_state(want[k].data(), states[k]);
        // Put the old bytes back, so that only the bytes around the states are left to compare.
        memcpy(states[k], outside.data() + (states[k] - arena.data()), kState);
    }
    EXPECT_EQ(arena, outside) << "a byte outside the lanes' states changed";
}

std::vector<LanesCase> lanes_cases() {
    std::vector<LanesCase> cases;
    for (size_t rate : {192, 128, 64}) {
        for (size_t lanes = 1; lanes <= 4; ++lanes) {
            for (size_t blocks : {1, 3}) {
                cases.push_back({rate, lanes, blocks});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RatesAndLanes, Avx2Lanes, ::testing::ValuesIn(lanes_cases()),
                         [](const ::testing::TestParamInfo<LanesCase> &i) {
                             return "rate" + std::to_string(i.param.rate) + "_" + std::to_string(i.param.lanes) +
                                    "lanes_" + std::to_string(i.param.blocks) + "blocks";
                         });

}  // namespace
