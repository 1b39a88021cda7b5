// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Known-answer records: hashbitlen, databitlen, message bytes, digest bytes.
#ifndef QUILO_TEST_KAT_H
#define QUILO_TEST_KAT_H

#include <stdint.h>

#include <string>
#include <vector>

namespace quilo_test {

struct KatRecord {
    int32_t hashbitlen;
    uint64_t databitlen;
    std::vector<uint8_t> message;
    std::vector<uint8_t> digest;
    int line;
};

// Reads the one-record-a-line form ("hashbitlen databitlen MSG|- MD",
// '#' comments). Fails the current test on a malformed line.
std::vector<KatRecord> read_kat_lines(const std::string &path);

std::vector<uint8_t> from_hex(const std::string &hex);
std::string to_hex(const uint8_t *bytes, size_t n);

}  // namespace quilo_test

#endif  // QUILO_TEST_KAT_H
