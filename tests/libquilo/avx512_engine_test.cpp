// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx512 engine against the avx2 engine, which runs the fast library's
// round (ql_p40) on the same nibble form: every operation of the engine
// interface on random states must give the same bytes. And the dispatch
// rule that keeps the engine off processors or systems without AVX-512.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "dispatch.h"
#include "engine.h"
#include "pattern.h"

namespace {

using quilo::CpuFeatures;
using quilo::EngineId;

struct alignas(64) StateBytes {
    uint8_t b[quilo::kStateBytes];
};

// A random state in nibble form: every byte below 16, as the engines keep it.
StateBytes random_state(uint64_t seed) {
    const std::vector<uint8_t> bytes = quilo_test::make_bytes(quilo::kStateBytes, quilo_test::Fill::Random, seed);
    StateBytes s;
    for (size_t i = 0; i < quilo::kStateBytes; ++i) {
        s.b[i] = bytes[i] & 0x0F;
    }
    return s;
}

// Names the first differing byte by row and word, where a fault in one row's
// word move or in the linear layer shows.
void expect_same_state(const StateBytes &want, const StateBytes &got) {
    for (size_t i = 0; i < quilo::kStateBytes; ++i) {
        if (want.b[i] != got.b[i]) {
            ADD_FAILURE() << "first difference at nibble byte " << i << " (row " << i / 64 << ", word "
                          << i / 16 << ", nibble " << i % 16 << "): want " << int(want.b[i]) << ", got "
                          << int(got.b[i]);
            return;
        }
    }
}

class Avx512Engine : public ::testing::Test {
protected:
    void SetUp() override {
        const CpuFeatures f = quilo::read_cpu_features();
        if (!((quilo::usable_engines(f) >> quilo::kEngineAvx512) & 1)) {
            GTEST_SKIP() << "this processor or system does not run AVX-512 F/BW/VL/VBMI";
        }
    }
    const quilo::Engine &avx512 = quilo::engine_avx512;
    const quilo::Engine &avx2 = quilo::engine_avx2;
};

TEST_F(Avx512Engine, PermutationMatchesTheAvx2Round) {
    // The all-zero state, where the first S-layer makes every nibble 1, and
    // random states; the round constants of all 40 rounds take part in each.
    for (uint64_t seed : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        StateBytes want = seed == 0 ? StateBytes{} : random_state(seed);
        StateBytes got = want;
        avx2.permute(want.b);
        avx512.permute(got.b);
        expect_same_state(want, got);
    }
}

TEST_F(Avx512Engine, AbsorbMatchesTheAvx2EngineAtEveryRate) {
    for (size_t rate : {192, 128, 64}) {
        SCOPED_TRACE("rate " + std::to_string(rate));
        // Three blocks from an odd address: the engine reads the caller's
        // buffer in place, at any alignment.
        const std::vector<uint8_t> data = quilo_test::make_bytes(3 * rate + 1, quilo_test::Fill::Random, rate);
        StateBytes want = random_state(10 + rate), got = want;
        avx2.absorb(want.b, data.data() + 1, 3, rate);
        avx512.absorb(got.b, data.data() + 1, 3, rate);
        expect_same_state(want, got);
    }
}

TEST_F(Avx512Engine, ExtractWritesExactlyTheBytesAsked) {
    const StateBytes s = random_state(20);
    for (size_t bytes = 16; bytes <= 192; bytes += 16) {
        SCOPED_TRACE("bytes " + std::to_string(bytes));
        // Guard bytes after the digest catch a store of a whole row where
        // only half of it was asked for.
        std::vector<uint8_t> want(bytes + 32, 0xA5), got(bytes + 32, 0xA5);
        avx2.extract(s.b, want.data(), bytes);
        avx512.extract(s.b, got.data(), bytes);
        EXPECT_EQ(want, got);
        EXPECT_EQ(got[bytes], 0xA5);
    }
}

// The multi-state form: one, two (one packed pair), three (two pairs, one
// lane repeated and dropped) and four lanes, each lane as the one-state
// absorb leaves it. The states sit at odd addresses, each at its own: the
// lanes load and store anywhere.
TEST_F(Avx512Engine, LanesAbsorbAsTheOneStateEngineDoes) {
    const quilo::LaneEngine &lanes = quilo::lanes_avx512;
    ASSERT_EQ(lanes.lanes, 4u);
    for (size_t rate : {192, 128, 64}) {
        for (size_t n = 1; n <= lanes.lanes; ++n) {
            SCOPED_TRACE("rate " + std::to_string(rate) + ", " + std::to_string(n) + " lanes");
            std::vector<uint8_t> arena(4 * (quilo::kStateBytes + 8));
            std::vector<std::vector<uint8_t>> data;
            StateBytes want[4];
            uint8_t *states[4];
            const uint8_t *in[4];
            for (size_t k = 0; k < n; ++k) {
                want[k] = random_state(40 + 4 * rate + k);
                states[k] = arena.data() + k * (quilo::kStateBytes + 8) + 2 * k + 1;
                memcpy(states[k], want[k].b, quilo::kStateBytes);
                data.push_back(quilo_test::make_bytes(2 * rate, quilo_test::Fill::Random, 50 + k));
                in[k] = data[k].data();
                avx512.absorb(want[k].b, in[k], 2, rate);
            }
            lanes.absorb(states, in, n, 2, rate);
            for (size_t k = 0; k < n; ++k) {
                SCOPED_TRACE("lane " + std::to_string(k));
                StateBytes got;
                memcpy(got.b, states[k], quilo::kStateBytes);
                expect_same_state(want[k], got);
            }
        }
    }
}

TEST_F(Avx512Engine, InitIsTheZeroState) {
    StateBytes s = random_state(30);
    avx512.init(s.b);
    expect_same_state(StateBytes{}, s);
}

// Dispatch: the engine is chosen only where the processor has AVX-512 F, BW,
// VL and VBMI and the operating system saves the opmask and ZMM registers,
// also when QUILO_ENGINE asks for it. These run on any machine.
struct DispatchCase {
    const char *name;
    CpuFeatures f;      // avx2, avx512, os_ymm, os_zmm
    EngineId best;      // the choice without QUILO_ENGINE
    bool avx512_usable;
};

const DispatchCase kDispatchCases[] = {
    {"everything", {true, true, true, true}, quilo::kEngineAvx512, true},
    {"OS saves only the YMM state", {true, true, true, false}, quilo::kEngineAvx2, false},
    {"processor without AVX-512 VBMI", {true, false, true, true}, quilo::kEngineAvx2, false},
    {"OS saves no AVX state", {true, true, false, false}, quilo::kEnginePortable, false},
    {"nothing", {false, false, false, false}, quilo::kEnginePortable, false},
    {"AVX2 hidden by a hypervisor", {false, true, true, true}, quilo::kEnginePortable, false},
};

TEST(Avx512Dispatch, ChosenOnlyWhereProcessorAndSystemAllowIt) {
    for (const DispatchCase &c : kDispatchCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(((quilo::usable_engines(c.f) >> quilo::kEngineAvx512) & 1) != 0, c.avx512_usable);
        EXPECT_EQ(quilo::choose_engine(c.f, nullptr), c.best);
        // Asked for by name, it is followed only where usable; otherwise the
        // best usable engine runs instead.
        EXPECT_EQ(quilo::choose_engine(c.f, "avx512"), c.avx512_usable ? quilo::kEngineAvx512 : c.best);
    }
}

TEST(Avx512Dispatch, AnOlderEngineCanStillBeAskedFor) {
    const CpuFeatures all{true, true, true, true};
    EXPECT_EQ(quilo::choose_engine(all, "avx2"), quilo::kEngineAvx2);
    EXPECT_EQ(quilo::choose_engine(all, "portable"), quilo::kEnginePortable);
    EXPECT_STREQ(quilo::engine(quilo::kEngineAvx512).name, "avx512");
}

}  // namespace
