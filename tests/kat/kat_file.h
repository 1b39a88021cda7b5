// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Reader for known-answer files in the Len / Msg / MD form.
#ifndef QUILO_TEST_KAT_FILE_H
#define QUILO_TEST_KAT_FILE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace quilo_test {

struct KatEntry {
    uint64_t databitlen;
    std::vector<uint8_t> message;  // ceil(databitlen / 8) bytes
    std::vector<uint8_t> digest;
    int line;                      // of the Len line, for messages
};

// Reads every entry of `path`; fails the current test on a malformed block.
std::vector<KatEntry> read_kat_file(const std::string &path);

}  // namespace quilo_test

#endif  // QUILO_TEST_KAT_FILE_H
