// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// mainspeed's table: its fixed text exactly, the two timing columns by
// their format only, and digest heads equal to the reference digests of the
// benchmark's fill pattern.
#include <gtest/gtest.h>
#include <stdio.h>

#include <regex>

#include "kat.h"
#include "libraries.h"
#include "quilo_bench.h"
#include "report_output.h"

using namespace quilo_test;

namespace {

// The report prints its digest head in lower case. The cast to unsigned char keeps bytes above
// 0x7F from reaching tolower as negative values.
std::string lower(std::string s) {
    for (char &c : s) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

TEST(ThroughputReport, EveryRowHasItsSizeRepeatsAndReferenceDigestHead) {
    LoadedLibrary ref(library_named("ref"));
    LoadedLibrary bench(library_named("bench"));
    auto mainspeed_fn = reinterpret_cast<quilo_report_fn>(bench.symbol("mainspeed"));
    ASSERT_NE(mainspeed_fn, nullptr);

    const Captured run = capture_output(mainspeed_fn);
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n');
    const std::vector<std::string> lines = split_lines(run.out);
    // 68 = the header and its separator, plus three lengths of 21 rows each followed by a
    // separator.
    ASSERT_EQ(lines.size(), 68u);

    const std::string separator(72, '-');
    EXPECT_EQ(lines[0], "Digest  Msg(B)      Repeat    Mbps          cyc/B         DigestHead16");
    EXPECT_EQ(lines[1], separator);

    // Each timing column: its number, then spaces up to its width.
    const std::regex mbps(R"([0-9]+\.[0-9]{2} +)");
    const std::regex ticks(R"([0-9]+\.[0-9]{3} +)");
    size_t line = 2;
    for (const int32_t d : {512, 768, 1024}) {
        for (const SpeedRow &row : speed_rows()) {
            SCOPED_TRACE("Quilo-" + std::to_string(d) + ", " + std::to_string(row.size) + " bytes");
            const std::string &text = lines[line++];
            // 30 fixed characters, two 14-character timing columns, and 32 hex digits of the
            // digest head.
            ASSERT_EQ(text.size(), 90u) << text;
            char fixed[64];
            // Widths 8, 12 and 10 give the 30 fixed characters, left-justified.
            snprintf(fixed, sizeof fixed, "%-8d%-12zu%-10zu", d, row.size, row.repeats);
            EXPECT_EQ(text.substr(0, 30), fixed);
            // A 0-byte row prints zero timings instead of measured ones.
            if (row.size == 0) {
                EXPECT_EQ(text.substr(30, 28), "0.00          0.000         ");
            } else {
                // regex_match must cover the whole 14 characters, so the number and its padding
                // spaces must fill the column exactly.
                EXPECT_TRUE(std::regex_match(text.substr(30, 14), mbps)) << text;
                EXPECT_TRUE(std::regex_match(text.substr(44, 14), ticks)) << text;
            }
            const std::vector<uint8_t> msg = fill_pattern(row.size);
            std::vector<uint8_t> digest(static_cast<size_t>(d / 8));
            // The message's full length, 8 bits per byte; the empty message goes as a null
            // pointer.
            ASSERT_EQ(ref.crypt_hash()(d, msg.empty() ? nullptr : msg.data(), 8 * msg.size(),
                                       digest.data()),
                      0);
            // The head is the digest's first 16 bytes, from column 58 to the end.
            EXPECT_EQ(text.substr(58), lower(to_hex(digest.data(), 16)));
        }
        EXPECT_EQ(lines[line++], separator);
    }
}

}  // namespace
