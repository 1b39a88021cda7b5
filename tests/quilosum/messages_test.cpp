// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// What quilosum says on standard error, and how --quiet, --status and
// --warn shape what it prints, side by side with sha512sum: the same names,
// options and files must give the same text (the tool's name and the
// algorithm swapped) and the same exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern.h"
#include "tool_fixture.h"

using namespace quilo_test;

namespace {

class Messages : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        if (!have_sha512sum()) {
            GTEST_SKIP() << "sha512sum is not installed";
        }
        write_file("a", a_);
        write_file("b", std::vector<uint8_t>{'b'});
    }

    // Runs `args` with $T standing for sha512sum (and $S for "sha"), then
    // for quilosum ($S "q"), and expects the same outcome, digests aside.
    void expect_alike(const std::string &args, const std::string &what) const {
        const RunResult want = run("T=sha512sum S=sha && " + args);
        const RunResult got = run("T=$Q S=q && " + args);
        EXPECT_EQ(got.status, want.status) << what;
        EXPECT_EQ(without_digests(got.out), without_digests(want.out)) << what;
        EXPECT_EQ(got.err, as_quilosum(want.err)) << what;
    }

    const std::vector<uint8_t> a_ = make_bytes(100, Fill::Random, 31);
};

// Names are quoted in messages as sha512sum quotes them: nothing can split a
// message or reach the terminal as an escape sequence, and an empty name
// shows. Through missing files, unreadable listed files and list names, in
// the C locale and in UTF-8.
TEST_F(Messages, NamesAreQuoted) {
    const std::vector<std::string> names = {
        "plain",  "",           "no\nsuch",  "sp ace",      "it's",        "it's\n",     "tab\there",
        "\x1b[31mred", "a:b",   "\xff",      "caf\xc3\xa9", "#hash",       "x#y",        "~",
        "{",      "{}",         "q\"uote",   "back\\slash", "$dollar",     "*",          "-x",
    };
    std::string args;
    for (const std::string &name : names) {
        args += " " + shell_quote(name);
    }
    for (const char *locale : {"C", "C.UTF-8"}) {
        const std::string env = std::string("export LC_ALL=") + locale + " && ";
        // Hashing: each missing name in its message.
        expect_alike(env + "$T --" + args, std::string(locale) + ", hashing");
        // Checking: a list naming them all (but those a plain list line
        // cannot hold), with a bad line to warn about, under an odd name.
        std::string list = "junk\n";
        for (const std::string &name : names) {
            if (name.find_first_of("\n\\") == std::string::npos) {
                list += std::string(128, '0') + "  " + name + "\n";
            }
        }
        write_file("l: i\\st", list);
        expect_alike(env + "$T -c -w 'l: i\\st'", std::string(locale) + ", checking");
        expect_alike(env + "$T -c 'no list' ''", std::string(locale) + ", missing lists");
        expect_alike(env + "echo junk | $T -c --warn", std::string(locale) + ", standard input");
        expect_alike(env + "echo junk > ' x' && $T -c ' x'", std::string(locale) + ", no proper line");
    }
}

// Of --quiet, --status and --warn the last one given counts; --status
// silences everything but the errors sha512sum still reports. Every
// sequence of up to three of them, over a list with a match, a mismatch, a
// missing file and a bad line, and over a list whose files are all missing
// with --ignore-missing.
TEST_F(Messages, LastOfQuietStatusWarnCounts) {
    // sums.sha and sums.q: a, b with a wrong digest, junk, a missing file.
    for (const char *t : {"T=sha512sum S=sha", "T=$Q S=q"}) {
        ASSERT_EQ(run(std::string(t) + " && $T a b > sums.$S && sed -i \"2s/^[0-9a-f]*/$(printf '%0128d' 0)/\" "
                                       "sums.$S && echo junk >> sums.$S && echo \"$(printf '%0128d' 0)  missing\" "
                                       ">> sums.$S")
                      .status,
                  0);
    }
    write_file("gone", std::string(128, '0') + "  missing\n");
    std::vector<std::string> sequences = {""};
    for (size_t from = 0, n = 0; n < 3; ++n) {
        const size_t to = sequences.size();
        for (size_t i = from; i < to; ++i) {
            for (const char *o : {" --quiet", " --status", " -w"}) {
                sequences.push_back(sequences[i] + o);
            }
        }
        from = to;
    }
    ASSERT_EQ(sequences.size(), 40u);
    for (const std::string &options : sequences) {
        expect_alike("cp sums.$S sums && $T -c" + options + " sums a", "sums, options:" + options);
        expect_alike("$T -c --ignore-missing" + options + " gone", "gone, options:" + options);
    }
}

// Option errors that both tools have, in getopt's words and sha512sum's
// order of checks; and the options only accepted for sha512sum's sake.
TEST_F(Messages, OptionsAsSha512sum) {
    const char *cases[] = {
        "-x a",          "a -xz",         "-bx a",          "--bogus a",     "--bogus=1 a",
        "--tag=1 a",     "--check=x a",   "--st a",         "--st=1 a",      "-c --tag a",
        "-c -b a",       "-c --text a",   "--tag -t a",     "-t --tag a",    "--tag -t -c a",
        "-c -z --tag a", "--quiet a",     "--status a",     "-w --status a", "--status -w a",
        "--strict --quiet a", "--ignore-missing --status a", "--strict a", "-b a",  "-b -z a",
        "--binary --text a", "-t a", "-- -x",
        // Abbreviations sha512sum resolves, though they also begin quilosum's
        // own options (--bits, --impl).
        "--b a", "--bi a", "--b=1 a", "--i a", "-c --i a", "-c --i --status a",
    };
    for (const char *args : cases) {
        expect_alike(std::string("$T ") + args, args);
    }
}

// A failed write is an error in both modes. Both tools write each line as
// it is known and give the reason only when the write at exit is the one
// that fails (a failure seen earlier has none left to give), so /dev/full
// gets a bare "write error" from both.
TEST_F(Messages, WriteErrors) {
    for (const char *args : {"$T a b > /dev/full", "$T a > sums && $T -c sums > /dev/full"}) {
        const RunResult want = run(std::string("T=sha512sum && ") + args);
        const RunResult got = run(std::string("T=$Q && ") + args);
        EXPECT_EQ(want.status, 1) << args;
        EXPECT_EQ(want.err, "sha512sum: write error\n") << args;
        EXPECT_EQ(got.status, 1) << args;
        EXPECT_EQ(got.err, "quilosum: write error\n") << args;
    }
}

}  // namespace
