// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Helpers for testing the benchmark library's two reports: their output
// captured from the process's own streams, and the text they must print
// built independently from the reference library's digests.
#ifndef QUILO_TEST_BENCH_REPORT_OUTPUT_H
#define QUILO_TEST_BENCH_REPORT_OUTPUT_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "quilo.h"

namespace quilo_test {

struct Captured {
    int32_t rc;
    std::string out;  // everything written to file descriptor 1
    std::string err;  // ... and to file descriptor 2
};

// Runs `report` with standard output and standard error sent to temporary
// files, and returns what it wrote there.
Captured capture_output(const std::function<int32_t()> &report);

// The known-answer report main_test must print, its digests computed with
// `reference`.
std::string expected_known_answer_report(quilo_crypthash_fn reference);

// Only the sections of the first `sections` digest lengths (512, 768, 1024).
std::string expected_known_answer_sections(quilo_crypthash_fn reference, int sections);

// The throughput report's message sizes in their order, with the number of
// timed calls of each.
struct SpeedRow {
    size_t size;
    size_t repeats;
};
const std::vector<SpeedRow> &speed_rows();

// The benchmark's message of n bytes: byte i is (131 i + 17) mod 256.
std::vector<uint8_t> fill_pattern(size_t n);

std::vector<std::string> split_lines(const std::string &text);

}  // namespace quilo_test

#endif  // QUILO_TEST_BENCH_REPORT_OUTPUT_H
