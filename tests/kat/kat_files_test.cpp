// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The committed known-answer files: every library reproduces every entry, and
// the files agree with the independent answers (quilo_kat.txt) wherever both hold the
// same message.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>

#include "kat.h"
#include "kat_file.h"
#include "libraries.h"

using namespace quilo_test;

namespace {

struct KatFileName {
    const char *kind;
    int32_t hashbitlen;
    std::string path() const {
        return std::string(QUILO_KAT_DIR) + "/" + kind + "MsgKAT_" + std::to_string(hashbitlen) + ".txt";
    }
};

constexpr KatFileName kKatFiles[] = {{"Short", 512}, {"Short", 768}, {"Short", 1024},
                                     {"Long", 512},  {"Long", 768},  {"Long", 1024}};

class KatFiles : public ::testing::TestWithParam<LibraryInfo> {};

TEST_P(KatFiles, EveryEntryMatches) {
    LoadedLibrary lib(GetParam());
    for (const KatFileName &file : kKatFiles) {
        const std::vector<KatEntry> entries = read_kat_file(file.path());
        ASSERT_FALSE(entries.empty()) << file.path();
        for (const KatEntry &e : entries) {
            std::vector<uint8_t> digest(e.digest.size(), 0xA5);
            const uint8_t *msg = e.message.empty() ? nullptr : e.message.data();
            ASSERT_EQ(lib.crypt_hash()(file.hashbitlen, msg, e.databitlen, digest.data()), 0);
            ASSERT_EQ(to_hex(digest.data(), digest.size()), to_hex(e.digest.data(), e.digest.size()))
                << file.path() << ":" << e.line << ", Len = " << e.databitlen;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, KatFiles, ::testing::ValuesIn(built_libraries()),
                         [](const auto &info) { return info.param.name; });

// A short file that skips or repeats a length would still pass the test
// above; this one holds the files to their promise of every length.
TEST(KatFileShape, ShortFilesHoldEveryBitLengthOnce) {
    for (const KatFileName &file : kKatFiles) {
        if (std::string(file.kind) != "Short") {
            continue;
        }
        const std::vector<KatEntry> entries = read_kat_file(file.path());
        ASSERT_EQ(entries.size(), 2048u) << file.path();
        for (size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(entries[i].databitlen, i) << file.path() << ":" << entries[i].line;
        }
    }
}

TEST(KatFileShape, IndependentAnswersAgreeWhereTheyOverlap) {
    using Key = std::tuple<int32_t, uint64_t, std::vector<uint8_t>>;
    std::map<Key, std::pair<std::vector<uint8_t>, std::string>> committed;
    for (const KatFileName &file : kKatFiles) {
        for (const KatEntry &e : read_kat_file(file.path())) {
            committed[Key{file.hashbitlen, e.databitlen, e.message}] = {
                e.digest, file.path() + ":" + std::to_string(e.line)};
        }
    }
    size_t overlap = 0;
    for (const KatRecord &rec : read_kat_lines(QUILO_INDEPENDENT_KAT)) {
        const auto it = committed.find(Key{rec.hashbitlen, rec.databitlen, rec.message});
        if (it == committed.end()) {
            continue;
        }
        ++overlap;
        EXPECT_EQ(to_hex(it->second.first.data(), it->second.first.size()),
                  to_hex(rec.digest.data(), rec.digest.size()))
            << it->second.second << " disagrees with independent line " << rec.line;
    }
    // At least the empty message of each length is in both.
    EXPECT_GE(overlap, 3u);
    RecordProperty("overlap", static_cast<int>(overlap));
    std::cout << "independent answers overlapping the committed files: " << overlap << "\n";
}

}  // namespace
