// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Every library reproduces the known answers computed by an independent
// implementation of the definition.
#include <gtest/gtest.h>

#include "kat.h"
#include "libraries.h"

using namespace quilo_test;

namespace {

class KnownAnswers : public ::testing::TestWithParam<LibraryInfo> {};

// The independent answers are part of the repository; a missing or cut file
// must fail the suite, not thin it out.
constexpr size_t kIndependentRecords = 57;

TEST_P(KnownAnswers, EveryRecordMatches) {
    LoadedLibrary lib(GetParam());
    const std::vector<KatRecord> records = read_kat_lines(QUILO_INDEPENDENT_KAT);
    ASSERT_GE(records.size(), kIndependentRecords) << QUILO_INDEPENDENT_KAT;
    for (const KatRecord &rec : records) {
        std::vector<uint8_t> digest(rec.digest.size(), 0xA5);
        const uint8_t *msg = rec.message.empty() ? nullptr : rec.message.data();
        ASSERT_EQ(lib.crypt_hash()(rec.hashbitlen, msg, rec.databitlen, digest.data()), 0)
            << "line " << rec.line;
        EXPECT_EQ(to_hex(digest.data(), digest.size()), to_hex(rec.digest.data(), rec.digest.size()))
            << "Quilo-" << rec.hashbitlen << ", " << rec.databitlen << " bits, line " << rec.line;
    }
}

INSTANTIATE_TEST_SUITE_P(AllLibraries, KnownAnswers, ::testing::ValuesIn(built_libraries()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
