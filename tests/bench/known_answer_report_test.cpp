// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// main_test prints, byte for byte, the known-answer report whose digests
// the reference library computes.
#include <gtest/gtest.h>

#include "libraries.h"
#include "quilo_bench.h"
#include "report_output.h"

using namespace quilo_test;

namespace {

TEST(KnownAnswerReport, PrintsTheReferenceDigestsInTheReportLayout) {
    LoadedLibrary ref(library_named("ref"));
    LoadedLibrary bench(library_named("bench"));
    auto main_test_fn = reinterpret_cast<quilo_report_fn>(bench.symbol("main_test"));
    ASSERT_NE(main_test_fn, nullptr);

    const std::string expected = expected_known_answer_report(ref.crypt_hash());
    ASSERT_EQ(split_lines(expected).size(), 219u);

    const Captured first = capture_output(main_test_fn);
    EXPECT_EQ(first.rc, 0);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, expected);

    // Nothing carries over from one call to the next.
    const Captured second = capture_output(main_test_fn);
    EXPECT_EQ(second.rc, 0);
    EXPECT_EQ(second.out, first.out);
}

}  // namespace
