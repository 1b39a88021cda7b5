// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Inputs that are one stream, closed standard descriptors and threads that
// cannot start, side by side with sha512sum, which reads its operands one
// after another: the first of two names for one stream gets its bytes, the
// second what is left.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pattern.h"
#include "tool_fixture.h"

using namespace quilo_test;

namespace {

// coreutils closes standard input at exit and reports that it fails when it
// was closed to begin with; quilosum says once what failed.
const char kCloseStdinNote[] = "sha512sum: standard input: Bad file descriptor\n";

class SharedStreams : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        if (!have_sha512sum()) {
            GTEST_SKIP() << "sha512sum is not installed";
        }
        write_file("big", big_);
        write_file("a", a_);
        // A writer that pauses between its chunks: two readers of the
        // stream at once would each get a part, every time.
        ASSERT_EQ(run("mkfifo fifo").status, 0);
    }

    // The output of both tools for inputs named `names` whose contents
    // are `contents`: "" for nothing, "big" or "a".
    std::pair<std::string, std::string> expected(const std::vector<std::pair<std::string, std::string>> &lines) {
        std::string quilo, sha;
        for (const auto &[name, content] : lines) {
            const std::vector<uint8_t> bytes = content == "big" ? big_ : content == "a" ? a_ : std::vector<uint8_t>{};
            quilo += line(name, bytes);
            std::string &hex = sha512_of_[content];
            if (hex.empty()) {
                hex = run("sha512sum < " + (content.empty() ? std::string("/dev/null") : content)).out.substr(0, 128);
            }
            sha += hex + "  " + name + "\n";
        }
        return {quilo, sha};
    }

    const std::vector<uint8_t> big_ = make_bytes(3 << 20, Fill::Random, 41);
    const std::vector<uint8_t> a_ = make_bytes(100, Fill::Random, 42);
    std::map<std::string, std::string> sha512_of_;
};

const char kPausingWriter[] = "{ head -c 1000000 big; sleep 0.1; tail -c +1000001 big; }";

// Operands that name one stream are read in their order, the regular files
// among them at any time; output keeps argument order.
TEST_F(SharedStreams, OperandsThatAreOneStream) {
    const std::string w = kPausingWriter;
    const struct {
        std::string command;
        std::vector<std::pair<std::string, std::string>> lines;
    } cases[] = {
        {w + " | $T $J - -", {{"-", "big"}, {"-", ""}}},
        {w + " | $T $J - /dev/stdin", {{"-", "big"}, {"/dev/stdin", ""}}},
        {w + " | $T $J /dev/fd/0 a - a", {{"/dev/fd/0", "big"}, {"a", "a"}, {"-", ""}, {"a", "a"}}},
        // A FIFO by name and as standard input: two readers of one pipe.
        {w + " > fifo & $T $J fifo a - < fifo", {{"fifo", "big"}, {"a", "a"}, {"-", ""}}},
    };
    for (const auto &c : cases) {
        const auto [quilo, sha] = expected(c.lines);
        // Not "&&": the commands put a writer in the background.
        const RunResult want = run("T=sha512sum; J=; " + c.command);
        EXPECT_EQ(want.out, sha) << c.command;
        for (int rep = 0; rep < 3; ++rep) {
            const RunResult got = run("T=$Q; J='-j 4'; " + c.command);
            EXPECT_EQ(got.status, 0) << c.command << ": " << got.err;
            EXPECT_EQ(got.out, quilo) << c.command;
        }
    }
}

// A check list naming standard input twice: the first line gets the
// stream, the second what is left.
TEST_F(SharedStreams, CheckListNamingStandardInputTwice) {
    const auto [quilo, sha] = expected({{"-", "big"}, {"a", "a"}, {"/dev/stdin", ""}});
    write_file("sums.q", quilo);
    write_file("sums.sha", sha);
    for (const char *t : {"sha512sum sums.sha", "$Q -j 4 sums.q"}) {
        const RunResult r = run(std::string(kPausingWriter) + " | " + t + " -c");
        EXPECT_EQ(r.status, 0) << t << ": " << r.err;
        EXPECT_EQ(r.out, "-: OK\na: OK\n/dev/stdin: OK\n") << t;
    }
}

// A closed descriptor 0, 1 or 2 is never given to an input: "-" fails with
// a bad descriptor and the rest is unaffected; output to a closed standard
// output fails; a failure with standard error closed is still one. The
// closed standard input case raced (a wrong digest for big, exit 0), so it
// is run several times.
TEST_F(SharedStreams, ClosedStandardDescriptors) {
    const auto sums = expected({{"big", "big"}, {"a", "a"}});
    write_file("sums.q", sums.first + std::string(128, '0') + "  -\n");
    write_file("sums.sha", sums.second + std::string(128, '0') + "  -\n");
    const auto nothing = expected({{"/dev/stdin", ""}, {"a", "a"}, {"/proc/self/fd/0", ""}});
    write_file("stdin.q", nothing.first);
    write_file("stdin.sha", nothing.second);
    const struct {
        const char *command;
        int repeat;
    } cases[] = {
        {"$T big - a <&-", 10},
        {"$T -c sums.$S <&-", 3},
        {"$T -c <&-", 1},
        {"$T big a >&-", 1},
        {"$T -c sums.$S >&-", 1},
        // A name for the closed standard input is no name at all.
        {"$T /dev/stdin a /dev/fd/0 /proc/self/fd/0 <&-", 1},
        {"$T -c stdin.$S <&-", 1},
        {"$T -c /dev/stdin <&-", 1},
        {"$T -c --status sums.$S >&-", 1},
        {"$T big missing a 2>&-", 1},
        {"$T -c sums.$S 2>&-", 1},
    };
    for (const auto &c : cases) {
        RunResult want = run(std::string("T=sha512sum S=sha && ") + c.command);
        const size_t note = want.err.find(kCloseStdinNote);
        if (note != std::string::npos) {
            want.err.erase(note, sizeof kCloseStdinNote - 1);
        }
        for (int rep = 0; rep < c.repeat; ++rep) {
            const RunResult got = run(std::string("T=$Q S=q && ") + c.command);
            EXPECT_EQ(got.status, want.status) << c.command;
            EXPECT_EQ(got.err, as_quilosum(want.err)) << c.command;
            EXPECT_EQ(without_digests(got.out), without_digests(want.out)) << c.command;
            if (want.out.find(sums.second) == 0) {
                EXPECT_EQ(got.out, sums.first) << c.command;  // and the right ones
            }
        }
    }
}

// A name that is a regular file when the run starts and a FIFO when it is
// opened, named twice: it is read in turn like any stream (the first name
// gets the bytes, the second what is left), not by two lockstep lanes at
// once. The swap waits until quilosum has the big file open, so its start
// is past; the big file, named twelve times, keeps both threads busy for a
// few lockstep rounds meanwhile.
TEST_F(SharedStreams, NameThatBecomesAFifo) {
    // The big file's line from a plain run: the reference library would
    // take long over it. An instrumented quilosum hashes slower, so a
    // smaller file keeps it as busy.
    const std::string size = QUILOSUM_INSTRUMENTED ? "8M" : "32M";
    const RunResult plain = run("head -c " + size + " /dev/urandom > big32 && $Q big32");
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::string expected, names;
    for (int k = 0; k < 12; ++k) {
        expected += plain.out;
        names += " big32";
    }
    expected += line("x", big_) + line("x", {});
    for (int rep = 0; rep < 2; ++rep) {
        const RunResult r = run(
            "rm -f x && cp a x && { $Q -j 2" + names + " x x > out & q=$!; }"
            " && until ls -l /proc/$q/fd 2>/dev/null | grep -q big32; do sleep 0.01; done"
            " && rm x && mkfifo x && " + std::string(kPausingWriter) + " > x; wait $q; s=$?; cat out; exit $s");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected);
    }
}

// Threads that cannot be created (here for want of address space) leave
// the work to those that started; every line is still printed. The
// sanitizers' shadow memory needs more address space than the limit leaves.
TEST_F(SharedStreams, ThreadsThatCannotStart) {
    if (QUILOSUM_INSTRUMENTED) {
        GTEST_SKIP() << "the address-space limit leaves the sanitizer runtime no room";
    }
    std::string names, expected_out, list;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::vector<uint8_t> bytes = make_bytes(static_cast<size_t>(i) * 97, Fill::Random, 300 + i);
        write_file(name, bytes);
        names += " " + name;
        expected_out += line(name, bytes);
        list += name + ": OK\n";
    }
    write_file("sums", expected_out);
    // A hundred threads of 8 MiB stacks do not fit in 400 MB.
    for (const std::string &args : {"-j 1024" + names, std::string("-j 1024 -c sums")}) {
        const RunResult r = run("ulimit -v 400000 && $Q " + args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        EXPECT_EQ(r.out, args.find("-c") != std::string::npos ? list : expected_out) << args;
    }
}

}  // namespace
