// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// quilosum --check. Each situation is also given to sha512sum with the same
// files and options: the two must print the same lines and exit alike, so
// the conventions follow that tool, not a reading of its manual.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pattern.h"
#include "tool_fixture.h"

using namespace quilo_test;

namespace {

class Check : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        write_file("a", a_);
        write_file("b", b_);
        write_file("sp ace", b_);
        ASSERT_EQ(run("mkdir dir").status, 0);
    }

    // A check list from templates: "=NAME" a correct line for NAME, "*NAME"
    // the same with the binary mark, "_NAME" and "\tNAME" with one space or
    // a tab before the name ("\t*NAME", "\t NAME" with a mark after the tab),
    // "!NAME" a wrong digest, "T=NAME" a correct
    // tagged line ("T(NAME" with no spaces, "T\tNAME" with tabs and spaces
    // around '=', "T2NAME" with two spaces before '('); anything else is
    // copied as it is. A missing NAME gets the
    // digest of the empty file.
    std::string list(const std::vector<std::string> &templates, bool sha512) {
        std::string text;
        for (const std::string &t : templates) {
            std::string kind, name;
            for (const char *k : {"T=", "T(", "T\t", "T2", "\t*", "\t ", "=", "*", "!", "_", "\t"}) {
                if (t.rfind(k, 0) == 0) {
                    kind = k;
                    name = t.substr(kind.size());
                    break;
                }
            }
            if (kind.empty()) {
                text += t + "\n";
                continue;
            }
            std::string hex = hex_of(name, sha512);
            if (kind == "!") {
                hex[0] = hex[0] == '0' ? '1' : '0';
            }
            const std::string tag = sha512 ? "SHA512" : "Quilo-512";
            if (kind == "T=") {
                text += tag + " (" + name + ") = " + hex + "\n";
            } else if (kind == "T(") {
                text += tag + "(" + name + ")=" + hex + "\n";
            } else if (kind == "T\t") {
                text += tag + " (" + name + ")\t = \t" + hex + "\n";
            } else if (kind == "T2") {
                text += tag + "  (" + name + ") = " + hex + "\n";
            } else {
                std::string separator = kind;  // the tab forms
                if (kind == "=" || kind == "!" || kind == "*" || kind == "_") {
                    separator = kind == "*" ? " *" : kind == "_" ? " " : "  ";
                }
                text += hex + separator + name + "\n";
            }
        }
        return text;
    }

    std::string hex_of(const std::string &name, bool sha512) {
        if (sha512) {
            std::string &hex = sha512_of_[name];
            if (hex.empty()) {
                hex = run("sha512sum < " + shell_quote(name) + " 2>/dev/null || sha512sum </dev/null")
                          .out.substr(0, 128);
            }
            return hex;
        }
        const std::vector<uint8_t> none;
        return digest(512, name == "a" ? a_ : name == "b" || name == "sp ace" ? b_ : none);
    }

    const std::vector<uint8_t> a_ = make_bytes(500, Fill::Random, 5);
    const std::vector<uint8_t> b_ = make_bytes(64, Fill::Random, 6);
    std::map<std::string, std::string> sha512_of_;
};

// Lines from a to b: `n` correct lines for a, then `tail`.
std::vector<std::string> many(size_t n, std::vector<std::string> tail) {
    std::vector<std::string> lines(n, "=a");
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

TEST_F(Check, SameOutcomeAsSha512sum) {
    if (!have_sha512sum()) {
        GTEST_SKIP() << "sha512sum is not installed";
    }
    const struct {
        const char *what;
        std::vector<std::string> lines;
        const char *options;
        int status;
    } cases[] = {
        {"all match", {"=a", "*b", "T=sp ace", "  =a"}, "", 0},
        {"a mismatch", {"=a", "!b", "=b"}, "", 1},
        {"two mismatches", {"!a", "!b"}, "", 1},
        {"a missing file", {"=a", "=missing"}, "", 1},
        {"a directory", {"=dir", "=a"}, "", 1},
        {"missing, ignored", {"=missing", "=a"}, "--ignore-missing", 0},
        {"only missing, ignored", {"=missing"}, "--ignore-missing", 1},
        {"missing, ignored, and a mismatch", {"=missing", "!a"}, "--ignore-missing", 1},
        {"missing, ignored, and unreadable", {"=missing", "=dir"}, "--ignore-missing", 1},
        {"missing, ignored, quietly", {"=missing", "!a"}, "--ignore-missing --quiet", 1},
        // The first untagged line decides whether a mark stands before the
        // name: a tab or one space says not, and then a space or '*' after
        // the blank belongs to the name.
        {"a tab before the name", {"\ta", "\tsp ace", "_b"}, "", 0},
        {"a tab, then a mark", {"\t*b", "\t sp ace", "=a"}, "", 0},
        {"bare names, then marked ones", {"_a", "=b", "*b"}, "", 1},
        {"marked names, then bare ones", {"=a", "\tb", "_b", "*b"}, "--warn", 0},
        {"a one-character name after two blanks", {"T=a", "_ "}, "", 1},
        {"malformed lines", {"=a", "garbage", "# comment", "", "0123  a", "=b"}, "", 0},
        {"malformed lines, warned", {"=a", "garbage", "!b", "nonsense"}, "--warn", 1},
        {"malformed lines, strict", {"=a", "garbage"}, "--strict", 1},
        // Only a '#' at the very start makes a comment, and only an empty
        // line is skipped: an indented '#' or a line of blanks is malformed.
        {"an indented comment, a line of blanks", {"=a", "  # note", "   ", "\t", "# note", "\r", "=b"}, "--warn", 0},
        {"an indented comment, strict", {"=a", " #", "=b"}, "--strict", 1},
        {"blanks only, strict", {"=a", " \t "}, "--strict", 1},
        {"tagged lines with other spacing", {"T(a", "T\tb", "T2sp ace", "T=b"}, "--warn", 0},
        // A list on standard input that names "-": that line is malformed.
        {"a list from standard input naming -", {"=a", "=-", "=b"}, "--warn - <", 0},
        {"quiet", {"=a", "!b", "=b"}, "--quiet", 1},
        {"quiet, all good", {"=a", "=b"}, "--quiet", 0},
        {"status", {"=a", "=missing", "!b", "junk"}, "--status", 1},
        {"status, all good", {"=a"}, "--status", 0},
        {"no proper line", {"garbage", "# only a comment"}, "", 1},
        {"empty list", {}, "", 1},
        // Past the first batch of lines, line numbers and the tally go on.
        {"a bad line after many", many(5000, {"junk", "!b", "=b"}), "--warn", 1},
    };
    for (const auto &c : cases) {
        write_file("list", list(c.lines, true));
        const RunResult want = run(std::string("sha512sum -c ") + c.options + " list");
        write_file("list", list(c.lines, false));
        const RunResult got = run(std::string("$Q -c ") + c.options + " list");
        EXPECT_EQ(got.status, c.status) << c.what << "\n" << got.err;
        EXPECT_EQ(got.status, want.status) << c.what;
        EXPECT_EQ(got.out, want.out) << c.what;
        EXPECT_EQ(got.err, as_quilosum(want.err)) << c.what;
    }
}

// A line longer than the list reader keeps (64 KiB) gets the outcome the
// whole line gets from sha512sum: an entry whose name is longer than any
// path fails to open (exit 1), a malformed one is counted as such. The
// name in the messages is cut ("xxx...") where sha512sum shows it whole.
TEST_F(Check, LinesTooLongToKeep) {
    if (!have_sha512sum()) {
        GTEST_SKIP() << "sha512sum is not installed";
    }
    const std::string x(70000, 'x');
    const struct {
        const char *what;
        std::string line;  // HEX stands for a digest, TAG for the tag
        const char *options;
    } cases[] = {
        {"untagged", "HEX  " + x, ""},
        {"untagged, bare", "HEX\t" + x, ""},
        {"tagged", "TAG (" + x + ") = HEX", ""},
        {"tagged, other spacing", "TAG(" + x + ")\t=HEX", ""},
        {"escaped", "\\HEX  " + x + "\\n" + x + "\\\\", ""},
        {"escaped, tagged", "\\TAG (" + x + "\\r" + x + ") = HEX", ""},
        {"a bad escape", "\\HEX  " + x + "\\q" + x, "--strict"},
        {"ending inside an escape", "\\HEX  " + x + "\\", "--strict"},
        {"a tagged one without its digest", "TAG (" + x + ") = ", "--strict"},
        {"no digest", x + "  a", "--strict"},
        {"a comment", "#" + x, "--strict"},
    };
    for (const auto &c : cases) {
        std::string results[2];
        for (const bool sha512 : {true, false}) {
            std::string text = c.line;
            for (const auto &[from, to] : {std::pair<std::string, std::string>{"HEX", hex_of("", sha512)},
                                           {"TAG", sha512 ? "SHA512" : "Quilo-512"}}) {
                const size_t at = text.find(from);
                if (at != std::string::npos) {
                    text.replace(at, from.size(), to);
                }
            }
            write_file("list", list({"=a"}, sha512) + text + "\n" + list({"=b"}, sha512));
            const RunResult r = run(std::string(sha512 ? "sha512sum" : "$Q") + " -c " + c.options + " list");
            // The long name, whole or cut, as N.
            std::string out = r.out + r.err;
            for (size_t at; (at = out.find(std::string(1000, 'x'))) != std::string::npos;) {
                size_t from = at, to = at;
                while (from > 0 && out[from - 1] != '\n' && out[from - 1] != ' ') {
                    --from;
                }
                while (to < out.size() && out[to] != '\n' && out[to] != ':') {
                    ++to;
                }
                out.replace(from, to - from, "N");
            }
            results[sha512 ? 0 : 1] = std::to_string(r.status) + "\n" + as_quilosum(out);
        }
        EXPECT_EQ(results[1], results[0]) << c.what;
    }
}

// What quilosum writes, it reads back; a change to a file is caught.
TEST_F(Check, RoundTrips) {
    for (const char *form : {"", "--tag", "-a 768", "--tag -a 1024", "--bits 13"}) {
        const std::string check_flags = std::string(form).find("--bits") != std::string::npos ? "--bits 13" : "";
        RunResult r = run(std::string("$Q ") + form + " a b 'sp ace' > sums && $Q -c " + check_flags + " sums");
        EXPECT_EQ(r.status, 0) << form << "\n" << r.err;
        EXPECT_EQ(r.out, "a: OK\nb: OK\nsp ace: OK\n") << form;

        // A byte appended to a: only the forms over whole files see it.
        r = run("cp a saved && printf '\\377' >> a && $Q -c " + check_flags + " sums; s=$?; mv saved a; exit $s");
        const bool prefix_only = !check_flags.empty();
        EXPECT_EQ(r.status, prefix_only ? 0 : 1) << form;
        EXPECT_EQ(r.out, std::string(prefix_only ? "a: OK\n" : "a: FAILED\n") + "b: OK\nsp ace: OK\n") << form;
    }
}

// A list arriving through a pipe is checked as its lines come: the writer
// sends its second line only once the first one's result is out (giving up
// after 5 s, and saying so).
TEST_F(Check, ResultsAsTheLinesArrive) {
    const char kSlowList[] =
        "$T a > one && $T b > two && { cat one; i=0;"
        "  until grep -q 'a: OK' out 2>/dev/null || [ $i -ge 50 ]; do sleep 0.1; i=$((i+1)); done;"
        "  [ $i -lt 50 ] || echo 'no result before the end of the list' >&2; cat two; }"
        " | $T -c > out; s=$?; cat out; exit $s";
    for (const char *tool : {"T=sha512sum && ", "T=$Q && "}) {
        const RunResult r = run(tool + std::string(kSlowList));
        EXPECT_EQ(r.status, 0) << tool << r.err;
        EXPECT_EQ(r.out, "a: OK\nb: OK\n") << tool;
        EXPECT_EQ(r.err, "") << tool;
    }
}

// Memory stays flat however long the list or its lines: an endless list
// (cut at three million lines) and a line of 64 MiB are never held whole,
// and the outcome is sha512sum's. AddressSanitizer holds freed blocks back
// for a while (256 MiB by default); a small quarantine keeps them in view.
TEST_F(Check, MemoryStaysFlat) {
    const std::string env =
        QUILOSUM_INSTRUMENTED ? "export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=4; " : "";
    const RunResult small = run(env + "echo y | $Q -c");
    ASSERT_EQ(small.status, 1);
    for (const char *list : {"yes | head -n 3000000", "{ head -c 64M /dev/zero | tr '\\0' 0; echo; cat sums.$S; }"}) {
        const std::string command = env + list + " | $T -c";
        const RunResult want = run("T=sha512sum S=sha && sha512sum a > sums.sha && " + command);
        const RunResult got = run("T=$Q S=q && $Q a > sums.q && " + command);
        EXPECT_EQ(got.status, want.status) << list;
        EXPECT_EQ(got.out, want.out) << list;
        EXPECT_EQ(got.err, as_quilosum(want.err)) << list;
        EXPECT_LT(got.peak_rss_kib - small.peak_rss_kib, 16 * 1024)
            << list << ": " << got.peak_rss_kib << " KiB against " << small.peak_rss_kib;
    }
}

// A list may mix digest lengths; each line's length follows from its form
// unless -a names one, and then the other lines do not count.
TEST_F(Check, DigestLengthPerLine) {
    const RunResult made = run("$Q -a 512 a > sums && $Q --tag -a 768 b >> sums && $Q -a 1024 'sp ace' >> sums");
    ASSERT_EQ(made.status, 0) << made.err;
    RunResult r = run("$Q -c sums");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a: OK\nb: OK\nsp ace: OK\n");

    r = run("$Q -c -a 768 sums");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "b: OK\n");
    EXPECT_EQ(r.err, "quilosum: WARNING: 2 lines are improperly formatted\n");

    // A tag that does not match its digest's length is not a proper line.
    r = run("sed 's/Quilo-768/Quilo-512/' sums > bad && $Q -c --strict bad");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "a: OK\nsp ace: OK\n");
}

TEST_F(Check, ListsFromStandardInputAndSeveralLists) {
    RunResult r = run("$Q a > one && $Q b > two && cat one | $Q -c && $Q -c one - < two");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a: OK\na: OK\nb: OK\n");

    // One bad list fails the run; the good one is still checked.
    r = run("echo junk > bad && $Q -c bad one");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "a: OK\n");
    EXPECT_EQ(r.err, "quilosum: bad: no properly formatted checksum lines found\n");
}

}  // namespace
