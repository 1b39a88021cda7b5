// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The reports' AVX2 gate on a processor without AVX2, emulated with
// qemu-x86_64, and the gate's own code, which must hold no AVX instruction:
// the emulator executes AVX2 instructions whatever processor model it
// shows, so only the disassembly can prove that none runs before the gate.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>

#include "libraries.h"

using namespace quilo_test;

namespace {

std::string read_file(const std::string &path) {
    std::string text;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
            text.append(buf, n);
        }
        fclose(f);
    }
    return text;
}

struct ProcessRun {
    int status;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

ProcessRun run_shell(const std::string &command) {
    // ctest runs the cases of this file in parallel processes.
    const std::string stem = testing::TempDir() + "quilo_gate_" + std::to_string(getpid());
    const std::string out_path = stem + ".out";
    const std::string err_path = stem + ".err";
    const int raw = system((command + " >'" + out_path + "' 2>'" + err_path + "'").c_str());
    ProcessRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out_path), read_file(err_path)};
    remove(out_path.c_str());
    remove(err_path.c_str());
    return run;
}

bool have_qemu() { return system("command -v qemu-x86_64 >/dev/null 2>&1") == 0; }

// A run of the host under the emulator with the given processor model.
ProcessRun emulated(const char *cpu, const char *report) {
    return run_shell(std::string("qemu-x86_64 -cpu ") + cpu + " '" + QUILO_GATE_HOST + "' '" +
                     library_named("bench").path + "' " + report);
}

class Gate : public ::testing::TestWithParam<const char *> {};

TEST_P(Gate, RefusesWithOnlyItsMessageWithoutAvx2) {
    if (!have_qemu()) {
        GTEST_SKIP() << "qemu-x86_64 not found: install qemu-user to test the AVX2 gate";
    }
    // Nehalem predates AVX: its CPUID shows neither AVX nor AVX2.
    const ProcessRun run = emulated("Nehalem", GetParam());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "AVX2 not supported.\n");
}

TEST_P(Gate, HoldsNoAvxInstruction) {
    const std::string listing =
        run_shell("objdump -d -w --no-show-raw-insn --disassemble=" + std::string(GetParam()) +
                  " '" + library_named("bench").path + "'")
            .out;
    std::istringstream lines(listing);
    // VEX-encoded instructions (every AVX instruction) have mnemonics
    // starting with v; the 256-bit registers show as ymm.
    const std::regex avx(R"(:\s+v[a-z0-9]+\s|%ymm)");
    std::string line;
    int instructions = 0;
    while (std::getline(lines, line)) {
        if (line.find(":\t") == std::string::npos) {
            continue;
        }
        ++instructions;
        EXPECT_FALSE(std::regex_search(line, avx)) << line;
    }
    EXPECT_GT(instructions, 3) << listing;
}

INSTANTIATE_TEST_SUITE_P(BothReports, Gate, ::testing::Values("main_test", "mainspeed"));

// The control: with AVX2 in the emulated processor the same host prints
// the whole known-answer report, as it does natively, so the refusals
// above come from the gate and not from the emulation.
TEST(Gate, LetsTheReportRunWithAvx2) {
    if (!have_qemu()) {
        GTEST_SKIP() << "qemu-x86_64 not found: install qemu-user to test the AVX2 gate";
    }
    const ProcessRun native = run_shell(std::string("'") + QUILO_GATE_HOST + "' '" +
                                 library_named("bench").path + "' main_test");
    ASSERT_EQ(native.status, 0) << native.err;
    const ProcessRun run = emulated("Haswell", "main_test");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, native.out);
}

}  // namespace
