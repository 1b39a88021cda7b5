// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Inputs read as streams: files whose size says nothing, files that shrink
// while they are read, endless streams under --bits, many inputs under a
// low limit of open files, and memory that stays flat however long the
// input.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pattern.h"
#include "tool_fixture.h"

using namespace quilo_test;

namespace {

class Streaming : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        write_file("a", a_);
        write_file("b", b_);
    }
    const std::vector<uint8_t> a_ = make_bytes(300, Fill::Random, 21);
    const std::vector<uint8_t> b_ = make_bytes(70, Fill::Random, 22);
};

std::vector<uint8_t> read_whole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// /proc and sysfs files report a size of 0 (or of a page) whatever they
// hold: only reading them to their end gives their bytes.
TEST_F(Streaming, SpecialFilesAreReadToTheirEnd) {
    for (const char *path : {"/proc/version", "/proc/sys/kernel/ostype", "/sys/devices/system/cpu/online"}) {
        const std::vector<uint8_t> bytes = read_whole(path);
        if (bytes.empty()) {
            continue;  // not there in this sandbox
        }
        const RunResult r = run(std::string("$Q ") + path);
        EXPECT_EQ(r.status, 0) << path << ": " << r.err;
        EXPECT_EQ(r.out, line(path, bytes)) << path;
    }
}

// A shell function that waits until process $1 has read some of file $2,
// then cuts the file down to 1000 bytes while the process is still at it.
const char kShrinkWhileRead[] =
    "shrink_while_read() {"
    "  while kill -0 $1 2>/dev/null; do"
    "    for fd in /proc/$1/fd/*; do"
    "      if [ \"$(readlink $fd)\" = \"$PWD/$2\" ] &&"
    "         grep -q '^pos:[[:space:]]*[1-9]' /proc/$1/fdinfo/${fd##*/} 2>/dev/null; then"
    "        truncate -s 1000 $2; return 0;"
    "      fi;"
    "    done;"
    "    sleep 0.005;"
    "  done; return 1; };";

// A file cut short while it is read is an error for that file alone: no
// signal, and every other input's line is still printed.
TEST_F(Streaming, FileThatShrinksWhileRead) {
    const struct {
        const char *what, *command, *out, *err;
    } cases[] = {
        {"hashing", "$Q a big b", "", "quilosum: big: file shrank while being read\n"},
        {"checking", "$Q -c sums", "a: OK\nbig: FAILED open or read\nb: OK\n",
         "quilosum: big: file shrank while being read\nquilosum: WARNING: 1 listed file could not be read\n"},
    };
    for (const auto &c : cases) {
        // 1 GiB of holes: quick to make, some seconds to hash, no disk used.
        ASSERT_EQ(run("rm -f big && truncate -s 1G big && $Q a > sums && echo " + std::string(128, '0') +
                      "'  big' >> sums && $Q b >> sums")
                      .status,
                  0);
        const RunResult r = run(std::string(kShrinkWhileRead) + c.command +
                                " & pid=$!; shrink_while_read $pid big || echo not cut >&2; wait $pid");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, *c.out != '\0' ? std::string(c.out) : line("a", a_) + line("b", b_)) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

// --bits reads only the bytes its prefix needs, so it ends on an endless
// stream, as a file or through a pipe.
TEST_F(Streaming, BitsOnAnEndlessStream) {
    const std::vector<uint8_t> zeros(3, 0);
    std::vector<uint8_t> yes;
    for (int i = 0; i < 100; ++i) {
        yes.push_back('y');
        yes.push_back('\n');
    }
    const struct {
        const char *command;
        std::string expected;
    } cases[] = {
        {"$Q --bits 8 /dev/zero", digest(512, zeros, 8) + "  /dev/zero\n"},
        {"$Q --bits 0 /dev/zero", digest(512, zeros, 0) + "  /dev/zero\n"},
        {"$Q --bits 17 -a 1024 - < /dev/zero", digest(1024, zeros, 17) + "  -\n"},
        {"yes | $Q --bits 1597", digest(512, yes, 1597) + "  -\n"},
    };
    for (const auto &c : cases) {
        const RunResult r = run(std::string("timeout 60 ") + c.command);
        EXPECT_EQ(r.status, 0) << c.command << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.command;
    }
}

// --impl holds each input whole for one CryptHash call; past its limit it
// refuses that input with a reason, and the default streams it.
TEST_F(Streaming, ImplRefusesInputsPastItsLimit) {
    const std::vector<uint8_t> big = make_bytes(2000, Fill::Random, 23);
    write_file("big", big);
    RunResult r = run("QUILOSUM_IMPL_LIMIT=1000 $Q --impl ref a big b");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, line("a", a_) + line("b", b_));
    EXPECT_EQ(r.err, "quilosum: big: larger than the 1000 bytes that --impl hashes in one call; "
                     "without --impl it is streamed\n");
    r = run("QUILOSUM_IMPL_LIMIT=1000 $Q big");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, line("big", big));
}

// More jobs than the process may open files: each job opens its input only
// when a thread takes it up, and the threads are capped by the limit. The
// errors, written on worker threads, come out whole and in their places.
TEST_F(Streaming, ManyJobsUnderALowLimitOfOpenFiles) {
    ASSERT_EQ(run("mkdir dir").status, 0);
    std::string names, expected, errors;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "f" + std::to_string(i);
        if (i % 50 == 7) {
            names += " missing" + name + " dir";
            errors += "quilosum: missing" + name + ": No such file or directory\nquilosum: dir: Is a directory\n";
        }
        const std::vector<uint8_t> bytes = make_bytes(static_cast<size_t>(i), Fill::Random, 100 + i);
        write_file(name, bytes);
        names += " " + name;
        expected += line(name, bytes);
    }
    for (const char *jobs : {"-j 100", "-j 1024"}) {
        const RunResult r = run("ulimit -n 32 && $Q " + std::string(jobs) + names);
        EXPECT_EQ(r.status, 1) << jobs;
        EXPECT_EQ(r.out, expected) << jobs;
        EXPECT_EQ(r.err, errors) << jobs;
    }
}

// Under a tight address-space limit every input is still hashed: with
// -j 64 (where an out-of-memory message built on a worker thread once threw
// again and aborted the run), and where the read buffers cannot be had at
// all (threads then read through small ones). sha512sum hashes them all.
// The sanitizers' shadow memory needs more address space than the limit
// leaves.
TEST_F(Streaming, TightAddressSpace) {
    if (QUILOSUM_INSTRUMENTED) {
        GTEST_SKIP() << "the address-space limit leaves the sanitizer runtime no room";
    }
    std::string names;
    for (int i = 0; i < 50; ++i) {
        const std::string name = "m" + std::to_string(i);
        write_file(name, make_bytes(static_cast<size_t>(i) << 15, Fill::Random, 500 + i));
        names += " " + name;
    }
    // The lines of a run without a limit, whose digests other tests check
    // against the reference library (which would take long over 40 MB).
    const std::string expected = run("$Q" + names).out;
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 50);
    for (const char *command : {"ulimit -v 32000 && $Q -j 64", "ulimit -v 24000 && $Q"}) {
        const RunResult r = run(command + names);
        EXPECT_EQ(r.status, 0) << command << ": " << r.err;
        EXPECT_EQ(r.out, expected) << command;
        EXPECT_EQ(r.err, "") << command;
    }
}

// Peak memory, as the harness measures it (ru_maxrss from wait4), does not
// grow with the input: 2 GiB through a pipe and 1 GiB from a file take what
// a byte does, give or take the read buffers. Labelled slow: seconds of
// hashing.
TEST_F(Streaming, MemoryStaysFlat) {
    const RunResult small = run("head -c 1 /dev/zero | $Q --no-names");
    ASSERT_EQ(small.status, 0) << small.err;
    const RunResult pipe = run("head -c 2G /dev/zero | $Q --no-names");
    const RunResult file = run("truncate -s 1G zeros && $Q --no-names zeros; s=$?; rm zeros; exit $s");
    for (const RunResult *r : {&pipe, &file}) {
        const char *what = r == &pipe ? "pipe" : "file";
        EXPECT_EQ(r->status, 0) << what << ": " << r->err;
        EXPECT_EQ(r->out.size(), 129u) << what;
        EXPECT_LT(r->peak_rss_kib - small.peak_rss_kib, 16 * 1024) << what << ": " << r->peak_rss_kib
                                                                   << " KiB against " << small.peak_rss_kib;
        if (!QUILOSUM_INSTRUMENTED) {
            EXPECT_LT(r->peak_rss_kib, 64 * 1024) << what;
        }
    }
}

}  // namespace
