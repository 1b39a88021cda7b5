// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The cases on which an engine's interface is checked against the reference
// doing the same on words: blocks absorbed into the zero state, an extra
// permutation, and an extract of `bytes`. Every rate, one and several
// blocks, and extracts shorter than the rate.
#ifndef QUILO_TESTS_LIBQUILO_ENGINE_CASES_H
#define QUILO_TESTS_LIBQUILO_ENGINE_CASES_H

#include <gtest/gtest.h>

#include <stddef.h>

#include <ostream>
#include <string>

struct EngineCase {
    size_t rate_bytes;
    size_t blocks;
    bool extra_permute;
    size_t bytes;  // extracted
};

inline void PrintTo(const EngineCase &c, std::ostream *os) {
    *os << c.blocks << " blocks of " << c.rate_bytes << " bytes" << (c.extra_permute ? ", permute" : "")
        << ", extract " << c.bytes;
}

inline auto engine_cases() {
    return testing::Values(EngineCase{192, 1, false, 192}, EngineCase{192, 3, false, 192},
                           EngineCase{128, 2, true, 128}, EngineCase{64, 4, false, 64},
                           EngineCase{64, 1, true, 16}, EngineCase{128, 1, false, 48});
}

inline std::string engine_case_name(const testing::TestParamInfo<EngineCase> &info) {
    const EngineCase &c = info.param;
    return "Rate" + std::to_string(c.rate_bytes) + "Blocks" + std::to_string(c.blocks) +
           (c.extra_permute ? "Permute" : "") + "Extract" + std::to_string(c.bytes);
}

#endif  // QUILO_TESTS_LIBQUILO_ENGINE_CASES_H
