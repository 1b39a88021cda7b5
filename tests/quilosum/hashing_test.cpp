// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// quilosum as a user runs it: output forms, names, bit strings, standard
// input, errors that do not stop the run, job order and library choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern.h"
#include "processor.h"
#include "tool_fixture.h"

using namespace quilo_test;

namespace {

class Hashing : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        write_file("a", a_);
        write_file("b", b_);
        write_file("empty", std::vector<uint8_t>{});
    }
    const std::vector<uint8_t> a_ = make_bytes(1000, Fill::Random, 1);
    const std::vector<uint8_t> b_ = make_bytes(193, Fill::Random, 2);  // one block and a byte
    const std::vector<uint8_t> empty_{};
};

TEST_F(Hashing, OutputForms) {
    const std::string a512 = digest(512, a_), b512 = digest(512, b_);
    const struct {
        std::string args, expected;
    } cases[] = {
        {"$Q a b", a512 + "  a\n" + b512 + "  b\n"},
        {"$Q -a 768 a", digest(768, a_) + "  a\n"},
        {"$Q --algorithm=1024 a", digest(1024, a_) + "  a\n"},
        {"$Q --tag a b", "Quilo-512 (a) = " + a512 + "\nQuilo-512 (b) = " + b512 + "\n"},
        {"$Q --tag -a 1024 b", "Quilo-1024 (b) = " + digest(1024, b_) + "\n"},
        {"$Q --no-names a b", a512 + "\n" + b512 + "\n"},
        {"$Q -z a b", a512 + "  a" + std::string(1, '\0') + b512 + "  b" + std::string(1, '\0')},
        // -b marks names as sha512sum -b does; -t is the plain form; --tag
        // and --no-names have no mark.
        {"$Q -b a b", a512 + " *a\n" + b512 + " *b\n"},
        {"$Q --binary -z a", a512 + " *a" + std::string(1, '\0')},
        {"$Q -b -t a", a512 + "  a\n"},
        {"$Q --text a", a512 + "  a\n"},
        {"$Q -b --tag a", "Quilo-512 (a) = " + a512 + "\n"},
        {"$Q -t --tag a", "Quilo-512 (a) = " + a512 + "\n"},
        {"$Q -b --no-names a", a512 + "\n"},
        {"$Q empty", digest(512, empty_) + "  empty\n"},
        // Standard input: no operand, "-", a pipe, and a file that an
        // earlier command has partly read (hashed from where it stands).
        {"$Q < a", a512 + "  -\n"},
        {"cat b | $Q - a", b512 + "  -\n" + a512 + "  a\n"},
        {"(head -c 100 >/dev/null; $Q) < a",
         digest(512, std::vector<uint8_t>(a_.begin() + 100, a_.end())) + "  -\n"},
        {"$Q < empty", digest(512, empty_) + "  -\n"},
    };
    for (const auto &c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, c.expected) << c.args;
        EXPECT_EQ(r.err, "") << c.args;
    }
}

TEST_F(Hashing, NamesNeedingEscapesRoundTrip) {
    const std::vector<uint8_t> bytes = {'x'};
    const std::string hex = digest(512, bytes);
    const struct {
        std::string name, escaped, check_shows;
    } cases[] = {
        {"back\\slash", "back\\\\slash", "back\\slash"},  // only newlines escape in check results
        {"new\nline", "new\\nline", "\\new\\nline"},
        {"cr\rhere", "cr\\rhere", "cr\rhere"},
        {"all\\three\n\r", "all\\\\three\\n\\r", "\\all\\\\three\\n\\r"},
    };
    for (const auto &c : cases) {
        write_file(c.name, bytes);
        const std::string q = shell_quote(c.name);
        EXPECT_EQ(run("$Q " + q).out, "\\" + hex + "  " + c.escaped + "\n");
        EXPECT_EQ(run("$Q --tag " + q).out, "\\Quilo-512 (" + c.escaped + ") = " + hex + "\n");
        EXPECT_EQ(run("$Q -z " + q).out, hex + "  " + c.name + std::string(1, '\0'));
        EXPECT_EQ(run("$Q --no-names " + q).out, hex + "\n");
        for (const char *form : {"", "--tag"}) {
            const RunResult r = run("$Q " + std::string(form) + " " + q + " > list && $Q -c list");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, c.check_shows + ": OK\n") << form;
        }
    }
}

TEST_F(Hashing, BitsHashesAPrefixOfEachInput) {
    const int64_t all = 8 * static_cast<int64_t>(b_.size());
    for (const int64_t bits : {int64_t{0}, int64_t{1}, int64_t{13}, int64_t{1535}, int64_t{1536}, all - 1, all}) {
        const RunResult r = run("$Q --bits " + std::to_string(bits) + " b - < b");
        EXPECT_EQ(r.status, 0) << bits << ": " << r.err;
        const std::string hex = digest(512, b_, bits);
        EXPECT_EQ(r.out, hex + "  b\n" + hex + "  -\n") << bits;
    }
    // Beyond the input: an error for that input alone, never a shorter hash.
    const RunResult r = run("$Q --bits 1545 b a");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, digest(512, a_, 1545) + "  a\n");
    EXPECT_EQ(r.err, "quilosum: b: --bits 1545 asks for more than the input's 1544 bits\n");
}

TEST_F(Hashing, UnreadableInputsAreReportedAndTheRunGoesOn) {
    ASSERT_EQ(run("mkdir dir").status, 0);
    const RunResult r = run("$Q a dir missing b");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, line("a", a_) + line("b", b_));
    EXPECT_EQ(r.err, "quilosum: dir: Is a directory\nquilosum: missing: No such file or directory\n");
}

// A large file first and small ones after it: the small ones finish first on
// other threads, yet the lines come out in argument order.
TEST_F(Hashing, ParallelJobsKeepArgumentOrder) {
    const std::vector<uint8_t> big = make_bytes(size_t{8} << 20, Fill::Random, 3);
    write_file("big", big);
    std::string args = " big", expected = line("big", big);
    for (int i = 0; i < 24; ++i) {
        const std::string name = "f" + std::to_string(i);
        const std::vector<uint8_t> bytes = make_bytes(static_cast<size_t>(37 * i), Fill::Random, 10 + i);
        write_file(name, bytes);
        args += " " + name;
        expected += line(name, bytes);
        if (i == 11) {
            args += " missing";  // an error in the middle keeps its place too
        }
    }
    for (const char *jobs : {"-j 1", "-j 4", "--jobs=16", ""}) {
        const RunResult r = run("$Q " + std::string(jobs) + args);
        EXPECT_EQ(r.status, 1) << jobs;
        EXPECT_EQ(r.out, expected) << jobs;
        EXPECT_EQ(r.err, "quilosum: missing: No such file or directory\n") << jobs;
    }
}

// Inputs are read in chunks of 384 KiB, and past four full chunks a helper
// thread reads ahead: lengths on either side of one and several chunks, from
// files and from pipes (whose reads return less), and a --bits prefix that
// ends inside the read-ahead.
// Each line is written as soon as it and the lines before it are known:
// the writer feeding "-" ends only once a's line is out (giving up after
// 5 s, and saying so), and once the reader of the output has gone the next
// line ends the run with SIGPIPE (exit 141), as with sha512sum.
TEST_F(Hashing, LinesAsSoonAsTheyAreKnown) {
    const std::string wait_for = "i=0; until grep -q a FILE 2>/dev/null || [ $i -ge 50 ]; do sleep 0.1; i=$((i+1)); done;"
                                 " [ $i -lt 50 ] || echo 'no line before the end' >&2; ";
    auto waiting_for = [&](const std::string &file) {
        std::string w = wait_for;
        return w.replace(w.find("FILE"), 4, file);
    };
    const std::string stdin_line = digest(512, {'x', '\n'}) + "  -\n";
    for (const char *tool : {"T=sha512sum && ", "T=$Q && "}) {
        RunResult r = run(tool + ("{ " + waiting_for("out") + "echo x; } | $T a - > out; s=$?; cat out; exit $s"));
        EXPECT_EQ(r.status, 0) << tool << r.err;
        EXPECT_EQ(r.err, "") << tool;
        if (std::string(tool).find("$Q") != std::string::npos) {
            EXPECT_EQ(r.out, line("a", a_) + stdin_line);
        }
        r = run(tool + ("{ " + waiting_for("first") + "sleep 0.2; echo x; } | { $T a -; echo $? > status; }"
                        " | head -n 1 > first; cat status"));
        EXPECT_EQ(r.out, "141\n") << tool;
        EXPECT_EQ(r.err, "") << tool;
    }
}

TEST_F(Hashing, ChunkBoundaries) {
    const size_t chunk = size_t{384} << 10;
    for (const size_t size : {chunk - 1, chunk, chunk + 1, 3 * chunk + 100, 9 * chunk + 7}) {
        const std::vector<uint8_t> bytes = make_bytes(size, Fill::Random, static_cast<uint32_t>(size));
        write_file("c", bytes);
        const std::string hex = digest(512, bytes);
        const RunResult r = run("$Q c && cat c | $Q && $Q -a 1024 c");
        EXPECT_EQ(r.status, 0) << size << ": " << r.err;
        EXPECT_EQ(r.out, hex + "  c\n" + hex + "  -\n" + digest(1024, bytes) + "  c\n") << size;
    }
    const int64_t bits = 8 * 6 * static_cast<int64_t>(chunk) + 3;
    const RunResult r = run("cat c | $Q --bits " + std::to_string(bits));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, digest(512, make_bytes(9 * chunk + 7, Fill::Random, 9 * chunk + 7), bits) + "  -\n");
}

// Runs of up to four files are hashed in lockstep (quilo_hasher_update_many):
// lengths that end in different chunks, an empty file, errors among them,
// each digest length, and a limit of open files so low that runs shrink to
// what may be open at once.
TEST_F(Hashing, FilesHashedInLockstep) {
    const size_t chunk = size_t{384} << 10;
    ASSERT_EQ(run("mkdir dir").status, 0);
    std::string names;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const size_t sizes[] = {3 * chunk + 5, 0, chunk, 1, chunk - 1, 2 * chunk + 191, 64, 2 * chunk + 7};
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        const std::string name = "l" + std::to_string(i);
        files.emplace_back(name, make_bytes(sizes[i], Fill::Random, 200 + i));
        write_file(name, files.back().second);
        names += " " + name + (i == 2 ? " missing dir" : "");
    }
    const std::string errors = "quilosum: missing: No such file or directory\nquilosum: dir: Is a directory\n";
    for (const int32_t bits : {512, 768, 1024}) {
        std::string expected;
        for (const auto &f : files) {
            expected += line(f.first, f.second, bits);
        }
        for (const char *prefix : {"$Q -j1", "$Q -j2", "prlimit --nofile=9 $Q -j1"}) {
            SCOPED_TRACE(std::string(prefix) + ", Quilo-" + std::to_string(bits));
            const RunResult r = run(std::string(prefix) + " -a " + std::to_string(bits) + names);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, expected);
            EXPECT_EQ(r.err, errors);
        }
    }
}

TEST_F(Hashing, EveryLibraryGivesTheSameDigests) {
    // libquilo (the default), on each engine it may pick.
    std::vector<std::string> engines = {""};
    for (const std::string &name : libquilo_engines()) {
        engines.push_back("QUILO_ENGINE=" + name + " ");
    }
    for (const std::string &engine : engines) {
        for (const int32_t bits : {512, 768, 1024}) {
            const RunResult r = run(engine + "$Q -a " + std::to_string(bits) + " a b empty");
            EXPECT_EQ(r.status, 0) << engine << r.err;
            EXPECT_EQ(r.out, line("a", a_, bits) + line("b", b_, bits) + line("empty", empty_, bits))
                << engine << "Quilo-" << bits;
        }
    }
    // The three libraries through --impl, each whole input in one call.
    for (const LibraryInfo &lib : built_libraries()) {
        if (lib.vector_engine && !processor_runs("avx2")) {
            continue;
        }
        for (const int32_t bits : {512, 768, 1024}) {
            const RunResult r = run("$Q --impl " + lib.name + " -a " + std::to_string(bits) + " a b empty");
            EXPECT_EQ(r.status, 0) << lib.name << ": " << r.err;
            EXPECT_EQ(r.out, line("a", a_, bits) + line("b", b_, bits) + line("empty", empty_, bits))
                << lib.name << ", Quilo-" << bits;
        }
    }
}

// On a processor without AVX2 (emulated) libquilo picks its portable engine
// by itself, with no notice; --impl refuses the vector libraries instead of
// dying on an illegal instruction, and still runs the reference.
TEST_F(Hashing, WithoutAvx2) {
    const auto &engines = libquilo_engines();
    if (std::find(engines.begin(), engines.end(), "avx2") == engines.end()) {
        GTEST_SKIP() << "an x86-64 build only";
    }
    if (QUILOSUM_INSTRUMENTED || system("command -v qemu-x86_64 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs qemu-x86_64 and an uninstrumented build";
    }
    const std::string old_cpu = "qemu-x86_64 -cpu Nehalem $Q ";
    for (const char *args : {"b", "--impl ref b", "-c sums"}) {
        ASSERT_EQ(run("$Q b > sums").status, 0);
        const RunResult r = run(old_cpu + args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        EXPECT_EQ(r.out, std::string(args).find("-c") == 0 ? "b: OK\n" : line("b", b_)) << args;
        EXPECT_EQ(r.err, "") << args;
    }
    for (const char *impl : {"fast", "bench"}) {
        const RunResult r = run(old_cpu + "--impl " + impl + " b");
        EXPECT_EQ(r.status, 1) << impl;
        EXPECT_EQ(r.out, "") << impl;
        EXPECT_EQ(r.err, "quilosum: the " + std::string(impl) +
                             " library needs a processor with AVX2; use --impl ref\n");
    }
}

// A quilosum installed without the evaluation libraries (Debian's
// quilo-tools without libquilo-evaluation) names the package that brings
// them, for --impl and both reports: a copy of quilosum beside a copy of
// libquilo only.
TEST_F(Hashing, EvaluationLibrariesMissing) {
    std::vector<std::string> args = {"--impl ref b"};
    const auto &libs = built_libraries();
    if (std::any_of(libs.begin(), libs.end(), [](const LibraryInfo &l) { return l.name == "bench"; }) &&
        processor_runs("avx2")) {
        args.insert(args.end(), {"--impl fast b", "--kat", "--speed"});
    }
    const std::string q = shell_quote(QUILOSUM_PATH);
    ASSERT_EQ(run("mkdir -p alone/bin alone/lib && cp " + q + " alone/bin/ && cp \"$(dirname " + q +
                  ")/../lib/libquilo.so.1\" alone/lib/")
                  .status,
              0);
    for (const std::string &a : args) {
        const RunResult r = run("alone/bin/quilosum " + a);
        EXPECT_EQ(r.status, 1) << a;
        EXPECT_EQ(r.out, "") << a;
        EXPECT_NE(r.err.find("cannot load libquilo_"), std::string::npos) << a << ": " << r.err;
        EXPECT_NE(r.err.find("install the libquilo-evaluation package"), std::string::npos) << a << ": " << r.err;
    }
}

// Errors in the options quilosum has and sha512sum has not; those they
// share are compared with sha512sum in messages_test.cpp.
TEST_F(Hashing, UsageErrors) {
    const struct {
        const char *args, *message;
    } cases[] = {
        {"-a 256 a", "invalid digest length '256' (512, 768 or 1024)"},
        {"-a 512x a", "invalid digest length '512x' (512, 768 or 1024)"},
        {"--bits -1 a", "invalid bit count '-1'"},
        {"-j 0 a", "invalid number of jobs '0' (1 to 1024)"},
        {"--impl slow a", "invalid library 'slow' (fast, bench or ref)"},
        {"-c --no-names a", "the --no-names option is meaningless when verifying checksums"},
        {"--kat a", "extra operand 'a': the reports take no files"},
        {"--kat --speed", "--speed cannot be combined with another mode"},
        {"-a", "option requires an argument -- 'a'"},
        {"a -j", "option requires an argument -- 'j'"},
        {"--bits", "option '--bits' requires an argument"},
        {"--al", "option '--algorithm' requires an argument"},
        {"--kat=1", "option '--kat' doesn't allow an argument"},
        {"--s", "option '--s' is ambiguous; possibilities: '--status' '--strict' '--speed'"},
    };
    for (const auto &c : cases) {
        const RunResult r = run(std::string("$Q ") + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, "quilosum: " + std::string(c.message) + "\nTry 'quilosum --help' for more information.\n")
            << c.args;
    }
    for (const char *args : {"--help", "--version"}) {
        const RunResult r = run(std::string("$Q ") + args + " a");
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_NE(r.out.find("quilosum"), std::string::npos) << args;
    }
}

TEST_F(Hashing, KatReportPassesThrough) {
    const auto &libs = built_libraries();
    if (std::none_of(libs.begin(), libs.end(), [](const LibraryInfo &l) { return l.name == "bench"; }) ||
        !processor_runs("avx2")) {
        GTEST_SKIP() << "needs the benchmark library and AVX2";
    }
    const RunResult r = run("$Q --kat");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 219);
    const std::string banner = std::string(60, '=') + "\nQuilo-512\n" + std::string(60, '=') + "\n\n";
    EXPECT_EQ(r.out.substr(0, banner.size()), banner);
}

}  // namespace
