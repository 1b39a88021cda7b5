// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// What a host sees of each library: exactly its exports, only libc (and,
// for the benchmark library, the runtime of its CPU-feature query) needed,
// and no AVX-512 instruction in the vector libraries, which must run on
// every AVX2 processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "command.h"
#include "libraries.h"

using namespace quilo_test;

namespace {

class Linkage : public ::testing::TestWithParam<LibraryInfo> {};

TEST_P(Linkage, ExportsExactlyItsEntryPoints) {
    std::istringstream lines(command_output(std::string(QUILO_NM) + " -D --defined-only '" + GetParam().path + "'"));
    std::set<std::string> exported;
    std::string addr, type, name;
    while (lines >> addr >> type >> name) {
        exported.insert(name);
    }
    const std::set<std::string> want(GetParam().exports.begin(), GetParam().exports.end());
    EXPECT_EQ(exported, want);
}

TEST_P(Linkage, NeedsOnlyTheCLibrary) {
    std::istringstream lines(command_output(std::string(QUILO_READELF) + " -d '" + GetParam().path + "'"));
    std::set<std::string> needed;
    const std::regex entry(R"(\(NEEDED\).*\[(.*)\])");
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_search(line, m, entry)) {
            needed.insert(m[1]);
        }
    }
    std::set<std::string> allowed = {"libc.so.6"};
    if (GetParam().name == "bench") {
        allowed.insert("libgcc_s.so.1");  // holds the CPU-feature record with some runtimes
    }
    EXPECT_TRUE(needed.count("libc.so.6") == 1);
    for (const std::string &lib : needed) {
        EXPECT_TRUE(allowed.count(lib) == 1) << "unexpected NEEDED " << lib;
    }
}

TEST_P(Linkage, NoAvx512Instructions) {
    if (!GetParam().vector_engine) {
        GTEST_SKIP() << "portable library";
    }
    std::istringstream lines(command_output(std::string(QUILO_OBJDUMP) + " -d -w '" + GetParam().path + "'"));
    // AVX-512 shows as zmm registers, the upper sixteen xmm/ymm registers,
    // opmask registers, or an EVEX prefix (0x62, invalid as an opcode in
    // 64-bit code) as the instruction's first byte.
    const std::regex avx512(R"(%zmm|%[xy]mm(1[6-9]|2[0-9]|3[01])\b|%k[0-7]\b|^\s*[0-9a-f]+:\s+62 )");
    std::string line;
    int instructions = 0;
    while (std::getline(lines, line)) {
        if (line.find(":\t") != std::string::npos) {
            ++instructions;
        }
        EXPECT_FALSE(std::regex_search(line, avx512)) << line;
    }
    EXPECT_GT(instructions, 100);
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, Linkage, ::testing::ValuesIn(built_libraries()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
