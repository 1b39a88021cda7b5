// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "kat_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kat.h"

namespace quilo_test {
namespace {

// "Key = value" with the expected key, else a test failure.
bool field(const std::string &line, const char *key, std::string &value) {
    const std::string prefix = std::string(key) + " = ";
    // A line shorter than the prefix compares unequal, so it counts as a miss; on a miss `value`
    // keeps its old contents.
    if (line.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    // For key "Len", the line "Len = 13" yields "13".
    value = line.substr(prefix.size());
    return true;
}

}  // namespace

// Parsing stops at the first malformed block, and the entries read before it are still returned.
std::vector<KatEntry> read_kat_file(const std::string &path) {
    std::vector<KatEntry> entries;
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return entries;
    }
    std::string line, value;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        KatEntry e{};
        e.line = number;
        std::string msg, md;
        // The three lines must come in this order. Because the checks short-circuit, reaching end
        // of file after Len also counts as malformed.
        if (!field(line, "Len", value) || !std::getline(in, line) || !field(line, "Msg", msg) ||
            !std::getline(in, line) || !field(line, "MD", md)) {
            ADD_FAILURE() << path << ":" << number << ": expected a Len / Msg / MD block";
            return entries;
        }
        // This counts the Msg and MD lines so that later `line` values stay correct.
        number += 2;
        e.databitlen = std::stoull(value);
        e.message = from_hex(msg);
        e.digest = from_hex(md);
        // Rounds up to whole bytes: Len 13 gives (13+7)/8 = 2 bytes.
        const size_t bytes = (e.databitlen + 7) / 8;
        // The empty message is written as one zero byte.
        if (e.databitlen == 0 && e.message == std::vector<uint8_t>{0}) {
            e.message.clear();
        }
        if (e.message.size() != bytes) {
            ADD_FAILURE() << path << ":" << e.line << ": Msg holds " << e.message.size() << " bytes, Len needs "
                          << bytes;
            return entries;
        }
        entries.push_back(e);
    }
    return entries;
}

}  // namespace quilo_test
