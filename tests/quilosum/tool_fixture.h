// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Runs the real quilosum executable in a scratch folder and computes the
// digests it should print straight from the reference library.
#ifndef QUILO_TEST_TOOL_FIXTURE_H
#define QUILO_TEST_TOOL_FIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "libraries.h"

namespace quilo_test {

struct RunResult {
    int status;         // exit status; -1 when killed by a signal
    std::string out;    // standard output, byte for byte
    std::string err;    // standard error
    long peak_rss_kib;  // the largest resident set of the shell or any process it waited for
};

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` to `name` in the scratch folder.
    void write_file(const std::string &name, const std::vector<uint8_t> &bytes) const;
    void write_file(const std::string &name, const std::string &text) const;

    // Runs `/bin/sh -c "cd SCRATCH && ARGS"` where ARGS may use $Q for the
    // quilosum executable; stdout and stderr are captured through files.
    // The peak memory comes from wait4, so the harness measures it, not the
    // program under test.
    RunResult run(const std::string &args) const;

    // Lower-case hex digest of the first `bits` bits of `bytes` (all of them
    // when bits is -1), from the reference library.
    std::string digest(int32_t hashbitlen, const std::vector<uint8_t> &bytes, int64_t bits = -1) const;

    // The line quilosum prints for a file, without escaping.
    std::string line(const std::string &name, const std::vector<uint8_t> &bytes, int32_t hashbitlen = 512) const {
        return digest(hashbitlen, bytes) + "  " + name + "\n";
    }

    std::string dir_;

private:
    std::unique_ptr<LoadedLibrary> ref_;
};

// sh single-quoting of any name.
std::string shell_quote(const std::string &s);

bool have_sha512sum();

// sha512sum's messages with its name and algorithm swapped for ours.
std::string as_quilosum(std::string s);

// Output lines with each 128-digit digest and its tag made alike, to
// compare the two tools' lines.
std::string without_digests(std::string s);

}  // namespace quilo_test

#endif  // QUILO_TEST_TOOL_FIXTURE_H
