// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "kat.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quilo_test {

std::vector<uint8_t> from_hex(const std::string &hex) {
    std::vector<uint8_t> out;
    // An odd length yields an empty vector after reporting the failure.
    if (hex.size() % 2 != 0) {
        ADD_FAILURE() << "odd hex length: " << hex.size();
        return out;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::string to_hex(const uint8_t *bytes, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // High nibble first, in uppercase: 0x5A gives "5A".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::vector<KatRecord> read_kat_lines(const std::string &path) {
    std::vector<KatRecord> records;
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "cannot open " << path;
        return records;
    }
    std::string line;
    // Counts every line, blank and comment lines too, so messages carry the file's own line
    // numbers.
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        KatRecord rec{};
        std::string msg, md;
        // Fields are whitespace-separated and read in this order; anything after the fourth field
        // is ignored.
        if (!(fields >> rec.hashbitlen >> rec.databitlen >> msg >> md)) {
            ADD_FAILURE() << path << ":" << number << ": malformed record";
            continue;
        }
        // "-" marks an empty message, since an empty field cannot be written in this
        // whitespace-separated form.
        rec.message = msg == "-" ? std::vector<uint8_t>{} : from_hex(msg);
        rec.digest = from_hex(md);
        rec.line = number;
        // A message must hold databitlen rounded up to whole bytes (1 bit needs 1 byte, 0 bits
        // none); a mismatch is reported, but the record is still kept.
        EXPECT_EQ(rec.message.size(), (rec.databitlen + 7) / 8) << path << ":" << number;
        EXPECT_EQ(rec.digest.size(), static_cast<size_t>(rec.hashbitlen / 8)) << path << ":" << number;
        records.push_back(std::move(rec));
    }
    return records;
}

}  // namespace quilo_test
