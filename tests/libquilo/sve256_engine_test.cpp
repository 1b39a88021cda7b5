// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The sve256 engine: its dispatch rule (32-byte SVE vectors exactly, as the
// kernel gives them to the process), its permutation, absorb and extract
// against the reference where the vectors are 32 bytes, and at any vector
// length that it reads and writes nothing outside the state, the message
// and the output. scripts/test-cross runs this under qemu at 16, 32 and 64
// bytes.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/auxv.h>

#include <random>
#include <string>
#include <vector>

#include "dispatch.h"
#include "engine.h"
#include "engine_cases.h"
#include "guarded.h"
#include "quilo_ref_internal.h"

namespace {

using quilo::CpuFeatures;
using quilo::EngineId;

// Dispatch, on features given here, so it runs on any AArch64 machine.
struct DispatchCase {
    const char *name;
    CpuFeatures f;  // asimd, sha3, sve, sve_vector_bytes
    EngineId best;  // the choice without QUILO_ENGINE
    bool sve256_usable;
};

const DispatchCase kDispatchCases[] = {
    {"Neoverse V1: SVE, 32-byte vectors", {true, true, true, 32}, quilo::kEngineSve256, true},
    {"Neoverse V2: SVE, 16-byte vectors", {true, true, true, 16}, quilo::kEngineNeon, false},
    {"A64FX: SVE, 64-byte vectors, no SHA3", {true, false, true, 64}, quilo::kEngineNeon, false},
    {"SVE at the longest length, 256 bytes", {true, true, true, 256}, quilo::kEngineNeon, false},
    {"SVE whose length could not be read", {true, true, true, 0}, quilo::kEngineNeon, false},
    {"a length but no SVE", {true, true, false, 32}, quilo::kEngineNeon, false},
    {"SVE hidden Advanced SIMD", {false, false, true, 32}, quilo::kEnginePortable, false},
};

TEST(Sve256Dispatch, ChosenOnlyWith32ByteVectors) {
    for (const DispatchCase &c : kDispatchCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(((quilo::usable_engines(c.f) >> quilo::kEngineSve256) & 1) != 0, c.sve256_usable);
        EXPECT_EQ(quilo::choose_engine(c.f, nullptr), c.best);
        // Asked for by name, it is followed only where usable; otherwise the
        // best usable engine runs instead.
        EXPECT_EQ(quilo::choose_engine(c.f, "sve256"), c.sve256_usable ? quilo::kEngineSve256 : c.best);
    }
    const CpuFeatures v1{true, true, true, 32};
    EXPECT_EQ(quilo::choose_engine(v1, "neon"), quilo::kEngineNeon);
    EXPECT_STREQ(quilo::engine(quilo::kEngineSve256).name, "sve256");
}

// ---- The engine itself ----------------------------------------------------

constexpr unsigned long kHwcapSve = 1ul << 22;
constexpr size_t kMargin = 48;  // canary bytes before each buffer

bool has_sve() { return (getauxval(AT_HWCAP) & kHwcapSve) != 0; }

// A buffer of `size` bytes with kMargin canary bytes before it and an
// inaccessible page right after it.
class Fenced {
public:
    explicit Fenced(size_t size) : buf_(kMargin + size) { memset(buf_.data(), 0xC3, buf_.size()); }
    uint8_t *data() { return buf_.data() + kMargin; }
    // Whether the canary bytes before the buffer are untouched.
    bool canaries_intact() {
        for (size_t i = 0; i < kMargin; ++i) {
            if (buf_.data()[i] != 0xC3) {
                return false;
            }
        }
        return true;
    }

private:
    quilo_test::GuardedBuffer buf_;
};

struct Words {
    uint64_t w[QUILO_STATE_WORDS];
};

// The engine's form: nibble n of word w in byte 16 w + n.
void to_form(const Words &s, uint8_t *state) {
    for (int i = 0; i < 16 * QUILO_STATE_WORDS; ++i) {
        state[i] = static_cast<uint8_t>(s.w[i / 16] >> (60 - 4 * (i % 16)) & 0xF);
    }
}

Words from_form(const uint8_t *state) {
    Words s{};
    for (int i = 0; i < 16 * QUILO_STATE_WORDS; ++i) {
        s.w[i / 16] |= static_cast<uint64_t>(state[i]) << (60 - 4 * (i % 16));
    }
    return s;
}

class Sve256Engine : public ::testing::TestWithParam<EngineCase> {
protected:
    void SetUp() override {
        if (!has_sve()) {
            GTEST_SKIP() << "this processor has no SVE";
        }
    }
    const quilo::Engine &e = quilo::engine_sve256;
};

// From a random state (every row, not only the rate's), against the
// reference where the vectors are 32 bytes; at any length, with no byte
// read or written outside the buffers. The prototype of
// this engine trusted a compile-time length and overran the state at 64.
TEST_P(Sve256Engine, MatchesTheReferenceAndStaysInsideItsBuffers) {
    const EngineCase c = GetParam();
    std::mt19937_64 rng(c.rate_bytes * 100 + c.blocks);
    Words start;
    for (uint64_t &w : start.w) {
        w = rng();
    }
    Fenced state(quilo::kStateBytes), data(c.rate_bytes * c.blocks), out(c.bytes);
    for (size_t i = 0; i < c.rate_bytes * c.blocks; ++i) {
        data.data()[i] = static_cast<uint8_t>(rng());
    }
    memset(out.data(), 0xA5, c.bytes);
    to_form(start, state.data());

    e.absorb(state.data(), data.data(), c.blocks, c.rate_bytes);
    if (c.extra_permute) {
        e.permute(state.data());
    }
    e.extract(state.data(), out.data(), c.bytes);
    EXPECT_TRUE(state.canaries_intact() && data.canaries_intact() && out.canaries_intact());

    if (quilo::read_cpu_features().sve_vector_bytes != 32) {
        return;  // only the bounds hold at other lengths
    }
    Words want = start;
    for (size_t m = 0; m < c.blocks; ++m) {
        for (size_t i = 0; i < c.rate_bytes; ++i) {
            want.w[i / 8] ^= static_cast<uint64_t>(data.data()[m * c.rate_bytes + i]) << (56 - 8 * (i % 8));
        }
        quilo_p40(want.w);
    }
    if (c.extra_permute) {
        quilo_p40(want.w);
    }
    const Words got = from_form(state.data());
    for (int k = 0; k < QUILO_STATE_WORDS; ++k) {
        EXPECT_EQ(got.w[k], want.w[k]) << "word " << k << " (row " << k / 4 << ")";
    }
    for (size_t i = 0; i < c.bytes; ++i) {
        EXPECT_EQ(out.data()[i], static_cast<uint8_t>(want.w[i / 8] >> (56 - 8 * (i % 8)))) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Sve256Engine, engine_cases(), engine_case_name);

}  // namespace
