// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The intermediate-value files of tests/kat, which quilo_kat_gen writes from
// the reference library's steps, walked again by another path: libquilo's
// portable engine on bit planes, step by step, then the digests against the
// independent known answers and libquilo's own one-shot hash.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kat.h"
#include "libquilo_host.h"
#include "libraries.h"
#include "portable_planes.h"
#include "portable_round.h"

namespace {

using quilo::portable::Row;
using Words = std::vector<uint64_t>;  // the 40 words, in the definition's order
using Bytes = std::vector<uint8_t>;

// Replays each IntermediateValues_<bits>.txt file on libquilo's portable bit-plane engine and
// compares every recorded state. read_records turns the file into one Record per Len line, holding
// the message, padded block, digest, named 40-word states and squeeze outputs. The test then pads
// and absorbs the single block itself, runs the 40 rounds and squeezes, taking the first two
// rounds apart step by step and calling expect_state after each named step. The final digest must
// match the file, libquilo's one-shot quilo_hash on the portable engine, and, for the empty
// message, the independent known answer.
struct Record {
    uint64_t len_bits = 0;
    Bytes msg, block, md;
    std::vector<std::string> state_names;  // in the file's order
    std::map<std::string, Words> states;
    std::vector<Bytes> outs;  // Squeeze1.Out, Squeeze2.Out, ...
};

// Returns the text after 'key = ' when the line starts with it, and an empty string otherwise.
std::string value_after(const std::string &line, const std::string &key) {
    return line.rfind(key + " = ", 0) == 0 ? line.substr(key.size() + 3) : std::string();
}

// Each 'Len = ' line opens a new Record, and every later line fills it until the next Len. A
// 'State name' line takes the next 10 lines as rows of four hex words, so word 4j+t is row j,
// column t. Any unrecognised line, or any line before the first Len, is reported as a failure.
std::vector<Record> read_records(const std::string &path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::vector<Record> records;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.rfind("Len = ", 0) == 0) {
            records.emplace_back();
            records.back().len_bits = std::stoull(value_after(line, "Len"));
            continue;
        }
        if (records.empty()) {
            ADD_FAILURE() << path << ": a line before the first Len: " << line;
            break;
        }
        Record &r = records.back();
        if (line.rfind("State ", 0) == 0) {
            const std::string name = line.substr(6);
            Words w(40);
            for (int j = 0; j < 10 && std::getline(in, line); ++j) {
                std::istringstream row(line);
                for (int t = 0; t < 4; ++t) {
                    row >> std::hex >> w[4 * j + t];
                }
                // The row must hold exactly four words with nothing after them, so a short or long
                // row fails.
                EXPECT_TRUE(row && row.eof()) << path << ": state " << name << " row " << j << ": " << line;
            }
            r.state_names.push_back(name);
            r.states[name] = w;
        } else if (line.rfind("Msg = ", 0) == 0) {
            // For Len = 0 the Msg value is ignored and the message is left empty.
            r.msg = r.len_bits == 0 ? Bytes{} : quilo_test::from_hex(value_after(line, "Msg"));
        } else if (line.rfind("Block = ", 0) == 0) {
            r.block = quilo_test::from_hex(value_after(line, "Block"));
        } else if (line.rfind("MD = ", 0) == 0) {
            r.md = quilo_test::from_hex(value_after(line, "MD"));
        } else if (line.rfind("Squeeze", 0) == 0 && line.find(".Out = ") != std::string::npos) {
            const std::string k = std::to_string(r.outs.size() + 1);
            // Squeeze outputs must appear numbered 1, 2, … in order, since they are stored by
            // position.
            EXPECT_EQ(line.rfind("Squeeze" + k + ".Out = ", 0), 0u) << path << ": " << line;
            r.outs.push_back(quilo_test::from_hex(line.substr(line.find(" = ") + 3)));
        } else {
            ADD_FAILURE() << path << ": unexpected line: " << line;
        }
    }
    return records;
}

// The names every record must hold, in order, for `squeezes` squeezes.
std::vector<std::string> expected_names(int squeezes) {
    // The list holds Start and AfterBlock, five names for each of rounds 0 and 1 (four steps, then
    // the round), one name for each of rounds 2 to 39, and Before/After for each squeeze. That is
    // 50 + 2 × squeezes names, e.g. 52 for one squeeze.
    std::vector<std::string> names = {"Start", "AfterBlock"};
    for (int r = 0; r < 40; ++r) {
        const std::string round = "Round" + std::to_string(r);
        if (r < 2) {
            for (const char *step : {".SLayer", ".LinearLayer", ".WordMove", ".RoundConstant"}) {
                names.push_back(round + step);
            }
        }
        names.push_back(round);
    }
    for (int k = 1; k <= squeezes; ++k) {
        names.push_back("Squeeze" + std::to_string(k) + ".Before");
        names.push_back("Squeeze" + std::to_string(k) + ".After");
    }
    return names;
}

// The engine's state in planes, seen as the definition's words.
Words words_of(const Row rows[10]) {
    // Row j converts to words 4j to 4j+3, so the 10 rows give the 40 words in the file's order.
    Words w(40);
    for (int j = 0; j < 10; ++j) {
        quilo::portable::from_planes(rows[j], &w[4 * j]);
    }
    return w;
}

// A step that acts on one plane of every row, run on each of the four.
template <typename Step>
void on_each_plane(Row rows[10], Step step) {
    // Plane k of all 10 rows is gathered into one array, stepped and scattered back, so a step
    // written for a single plane covers the whole state.
    for (int k = 0; k < 4; ++k) {
        uint64_t plane[10];
        for (int j = 0; j < 10; ++j) plane[j] = rows[j].p[k];
        step(plane, k);
        for (int j = 0; j < 10; ++j) rows[j].p[k] = plane[j];
    }
}

class IntermediateValues : public testing::TestWithParam<quilo_test::Variant> {
protected:
    // The portable engine's state must equal the file's state `name`.
    void expect_state(const Record &r, const std::string &name, const Row rows[10]) {
        // An ASSERT here returns only from this helper, so a missing state fails but the walk goes
        // on.
        const auto it = r.states.find(name);
        ASSERT_NE(it, r.states.end()) << "no state " << name;
        const Words got = words_of(rows);
        for (int k = 0; k < 40; ++k) {
            // Only the first differing word is reported, so one bad step yields one failure line.
            if (got[k] != it->second[k]) {
                ADD_FAILURE() << "Len = " << r.len_bits << ", state " << name << ": first difference at word " << k
                              << ": file " << std::hex << it->second[k] << ", portable engine " << got[k];
                return;
            }
        }
    }
};

TEST_P(IntermediateValues, PortableEngineWalksTheSameStatesToTheKnownDigests) {
    const int32_t hashbitlen = GetParam().hashbitlen;
    const size_t rate_bytes = GetParam().rate_bits / 8;
    const size_t digest_bytes = static_cast<size_t>(hashbitlen) / 8;
    // The number of squeezes is the digest bytes divided by the rate, rounded up; a 128-byte
    // digest at a 64-byte rate needs 2.
    const int squeezes = static_cast<int>((digest_bytes + rate_bytes - 1) / rate_bytes);
    const std::vector<Record> records =
        read_records(std::string(QUILO_KAT_DIR) + "/IntermediateValues_" + std::to_string(hashbitlen) + ".txt");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].msg, Bytes{});
    EXPECT_EQ(records[1].msg, (Bytes{'a', 'b', 'c'}));

    Bytes independent_empty;
    // If several independent records match this length with no data bits, the last one is kept.
    for (const quilo_test::KatRecord &k : quilo_test::read_kat_lines(QUILO_INDEPENDENT_KAT)) {
        if (k.hashbitlen == hashbitlen && k.databitlen == 0) {
            independent_empty = k.digest;
        }
    }
    ASSERT_EQ(independent_empty.size(), digest_bytes);
    quilo_test::Libquilo lib("portable");

    for (const Record &r : records) {
        SCOPED_TRACE("Len = " + std::to_string(r.len_bits));
        EXPECT_EQ(r.len_bits, 8 * r.msg.size());
        EXPECT_EQ(r.state_names, expected_names(squeezes));

        // The padded block: the message, a 1 bit, zeros, a final 1 bit.
        Bytes block(rate_bytes, 0);
        std::copy(r.msg.begin(), r.msg.end(), block.begin());
        // The first 1 bit lands right after the message (byte 3 for "abc"), and the closing 1 bit
        // goes in the block's last byte.
        block[r.msg.size()] |= 0x80;
        block[rate_bytes - 1] |= 0x01;
        ASSERT_EQ(r.block, block);

        // The engine starts from all-zero rows, which the file's Start state must equal.
        Row s[10] = {};
        expect_state(r, "Start", s);
        Words w = words_of(s);
        for (size_t i = 0; i < rate_bytes; ++i) {
            // Byte i is XORed into word i / 8 in big-endian order; for example, byte 9 goes to
            // word 1 at shift 48. The words are then turned back into planes.
            w[i / 8] ^= static_cast<uint64_t>(block[i]) << (56 - 8 * (i % 8));
        }
        for (int j = 0; j < 10; ++j) {
            s[j] = quilo::portable::to_planes(&w[4 * j]);
        }
        expect_state(r, "AfterBlock", s);

        for (int round = 0; round < 40; ++round) {
            const std::string name = "Round" + std::to_string(round);
            const Row &rc = quilo::portable::kRoundConstantPlanes.round[round];
            // Rounds 0 and 1 run step by step against the recorded sub-steps. The round constant's
            // plane k is XORed into word 0, row 0, of plane k.
            if (round < 2) {
                for (Row &row : s) quilo::portable::s_box(row);
                expect_state(r, name + ".SLayer", s);
                on_each_plane(s, [](uint64_t p[10], int) { quilo::portable::linear_layer(p); });
                expect_state(r, name + ".LinearLayer", s);
                on_each_plane(s, [](uint64_t p[10], int) { quilo::portable::word_move(p); });
                expect_state(r, name + ".WordMove", s);
                on_each_plane(s, [&rc](uint64_t p[10], int k) { p[0] ^= rc.p[k]; });
                expect_state(r, name + ".RoundConstant", s);
            } else {
                // Later rounds run as one call, but the state is still checked after each round.
                quilo::portable::round(s, rc);
            }
            expect_state(r, name, s);
        }

        Bytes digest;
        ASSERT_EQ(r.outs.size(), static_cast<size_t>(squeezes));
        for (int k = 1; k <= squeezes; ++k) {
            const std::string name = "Squeeze" + std::to_string(k);
            expect_state(r, name + ".Before", s);
            // Only the squeezes after the first permute the state, so Squeeze1.Before must equal
            // Squeeze1.After.
            if (k > 1) {
                quilo::portable::p40(s);
            }
            expect_state(r, name + ".After", s);
            const Words sw = words_of(s);
            // Each squeeze takes at most a rate of bytes, and the last one takes only what the
            // digest still lacks.
            const size_t take = std::min(rate_bytes, digest_bytes - digest.size());
            Bytes out(take);
            for (size_t i = 0; i < take; ++i) {
                // Output bytes leave the words in big-endian order, mirroring how the block went
                // in.
                out[i] = static_cast<uint8_t>(sw[i / 8] >> (56 - 8 * (i % 8)));
            }
            EXPECT_EQ(r.outs[k - 1], out) << name;
            digest.insert(digest.end(), out.begin(), out.end());
        }
        EXPECT_EQ(r.md, digest);

        Bytes one_shot(digest_bytes);
        // The portable engine's one-shot hash must give the same digest as the step-by-step walk.
        ASSERT_EQ(lib.hash(hashbitlen, r.msg.data(), r.msg.size(), one_shot.data()), 0);
        EXPECT_EQ(r.md, one_shot) << "libquilo's quilo_hash";
        if (r.msg.empty()) {
            EXPECT_EQ(r.md, independent_empty) << "the independent known answer";
        }
    }
}

// Names each instance Quilo followed by the digest length, e.g. Quilo512.
INSTANTIATE_TEST_SUITE_P(Variants, IntermediateValues, testing::ValuesIn(quilo_test::kVariants),
                         [](const testing::TestParamInfo<quilo_test::Variant> &info) {
                             return "Quilo" + std::to_string(info.param.hashbitlen);
                         });

}  // namespace
