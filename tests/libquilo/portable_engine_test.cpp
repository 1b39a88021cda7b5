// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The portable engine's pieces against the definition: the S-box circuit
// against the S-box, the plane layout and its conversions, each step of the
// round against the reference's step on random states, and the engine's
// absorb, permute and extract against the reference permutation.
#include <gtest/gtest.h>

#include <string.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine.h"
#include "engine_cases.h"
#include "portable_planes.h"
#include "portable_round.h"
#include "quilo_ref_internal.h"

namespace {

using quilo::portable::kCode;
using quilo::portable::Row;

constexpr uint8_t kSBox[16] = {0x1, 0x0, 0x5, 0x6, 0xC, 0x9, 0x2, 0x8,
                               0xA, 0x7, 0x3, 0xF, 0xE, 0xB, 0x4, 0xD};

struct Words {
    uint64_t w[QUILO_STATE_WORDS];
};

Words random_words(uint64_t seed) {
    std::mt19937_64 rng(seed);
    Words s;
    for (uint64_t &w : s.w) {
        w = rng();
    }
    return s;
}

void to_planes(const Words &s, Row rows[10]) {
    for (int j = 0; j < 10; ++j) {
        rows[j] = quilo::portable::to_planes(&s.w[4 * j]);
    }
}

Words from_planes(const Row rows[10]) {
    Words s;
    for (int j = 0; j < 10; ++j) {
        quilo::portable::from_planes(rows[j], &s.w[4 * j]);
    }
    return s;
}

// Names the first differing word, where a fault in one row shows.
void expect_same_words(const Words &want, const Words &got) {
    for (int k = 0; k < QUILO_STATE_WORDS; ++k) {
        if (want.w[k] != got.w[k]) {
            ADD_FAILURE() << "first difference at word " << k << " (row " << k / 4 << "): want " << std::hex
                          << want.w[k] << ", got " << got.w[k];
            return;
        }
    }
}

TEST(PortableSBox, CircuitIsTheSBoxOnAllSixteenInputs) {
    // Position i of the planes holds the input i % 16, each four times.
    Row r{};
    for (int i = 0; i < 64; ++i) {
        for (int k = 0; k < 4; ++k) {
            r.p[k] |= static_cast<uint64_t>(((i % 16) >> k) & 1) << i;
        }
    }
    quilo::portable::s_box(r);
    for (int i = 0; i < 64; ++i) {
        int y = 0;
        for (int k = 0; k < 4; ++k) {
            y |= static_cast<int>((r.p[k] >> i) & 1) << k;
        }
        EXPECT_EQ(y, kSBox[i % 16]) << "input " << i % 16;
    }
}

TEST(PortablePlanes, EachWordBitLandsWhereTheLayoutSays) {
    // Bit k of nibble p of half h of word t, alone in the row, must be bit
    // 8 p + kCode[t][h] of plane k and nothing else.
    for (int t = 0; t < 4; ++t) {
        for (int bit = 0; bit < 64; ++bit) {
            uint64_t w[4] = {0, 0, 0, 0};
            w[t] = uint64_t{1} << bit;
            const Row r = quilo::portable::to_planes(w);
            const int k = bit % 4, nibble = bit / 4, h = nibble / 8, p = nibble % 8;
            for (int plane = 0; plane < 4; ++plane) {
                const uint64_t want = plane == k ? uint64_t{1} << (8 * p + kCode[t][h]) : 0;
                ASSERT_EQ(r.p[plane], want) << "word " << t << " bit " << bit << " plane " << plane;
            }
        }
    }
}

TEST(PortablePlanes, ConversionRoundTrips) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        const Words s = random_words(seed);
        Row rows[10];
        to_planes(s, rows);
        expect_same_words(s, from_planes(rows));
    }
}

// A step that works on one plane of every row, run on each plane.
template <void (*step)(uint64_t plane[10])>
void on_each_plane(Row rows[10]) {
    for (int k = 0; k < 4; ++k) {
        uint64_t plane[10];
        for (int j = 0; j < 10; ++j) plane[j] = rows[j].p[k];
        step(plane);
        for (int j = 0; j < 10; ++j) rows[j].p[k] = plane[j];
    }
}

// Each step of the round on planes, against the reference's step on words.
struct StepCase {
    const char *name;
    void (*reference)(uint64_t state[QUILO_STATE_WORDS]);
    void (*portable)(Row rows[10]);
};

const StepCase kSteps[] = {
    {"SLayer", s_layer,
     [](Row r[10]) {
         for (int j = 0; j < 10; ++j) quilo::portable::s_box(r[j]);
     }},
    {"LinearLayer", apply_L, on_each_plane<quilo::portable::linear_layer>},
    {"WordMove", word_move, on_each_plane<quilo::portable::word_move>},
    {"Round0", [](uint64_t s[QUILO_STATE_WORDS]) { quilo_round(s, 0); },
     [](Row r[10]) { quilo::portable::round(r, quilo::portable::kRoundConstantPlanes.round[0]); }},
    {"Round39", [](uint64_t s[QUILO_STATE_WORDS]) { quilo_round(s, 39); },
     [](Row r[10]) { quilo::portable::round(r, quilo::portable::kRoundConstantPlanes.round[39]); }},
    {"Permutation", quilo_p40, quilo::portable::p40},
};

void PrintTo(const StepCase &c, std::ostream *os) { *os << c.name; }

class PortableStep : public testing::TestWithParam<StepCase> {};

TEST_P(PortableStep, MatchesTheReferenceOnRandomStates) {
    for (uint64_t seed = 100; seed < 104; ++seed) {
        Words want = random_words(seed);
        Row rows[10];
        to_planes(want, rows);
        GetParam().reference(want.w);
        GetParam().portable(rows);
        expect_same_words(want, from_planes(rows));
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, PortableStep, testing::ValuesIn(kSteps),
                         [](const testing::TestParamInfo<StepCase> &info) { return info.param.name; });

// The engine interface: blocks absorbed into the zero state, an extra
// permutation, and an extract of `bytes`, against the reference doing the
// same on words.
class PortableEngine : public testing::TestWithParam<EngineCase> {};

TEST_P(PortableEngine, MatchesTheReferencePermutation) {
    const EngineCase c = GetParam();
    const quilo::Engine &e = quilo::engine_portable;
    std::mt19937_64 rng(c.rate_bytes * 100 + c.blocks);
    std::vector<uint8_t> data(c.rate_bytes * c.blocks);
    for (uint8_t &b : data) {
        b = static_cast<uint8_t>(rng());
    }

    alignas(64) uint8_t state[quilo::kStateBytes];
    e.init(state);
    e.absorb(state, data.data(), c.blocks, c.rate_bytes);
    if (c.extra_permute) {
        e.permute(state);
    }
    std::vector<uint8_t> got(c.bytes + 1, 0xA5);  // one guard byte
    e.extract(state, got.data(), c.bytes);

    uint64_t words[QUILO_STATE_WORDS] = {};
    for (size_t m = 0; m < c.blocks; ++m) {
        for (size_t i = 0; i < c.rate_bytes; ++i) {
            words[i / 8] ^= static_cast<uint64_t>(data[m * c.rate_bytes + i]) << (56 - 8 * (i % 8));
        }
        quilo_p40(words);
    }
    if (c.extra_permute) {
        quilo_p40(words);
    }
    std::vector<uint8_t> want(c.bytes + 1, 0xA5);
    for (size_t i = 0; i < c.bytes; ++i) {
        want[i] = static_cast<uint8_t>(words[i / 8] >> (56 - 8 * (i % 8)));
    }
    EXPECT_EQ(want, got);
}

INSTANTIATE_TEST_SUITE_P(Rates, PortableEngine, engine_cases(), engine_case_name);

}  // namespace
