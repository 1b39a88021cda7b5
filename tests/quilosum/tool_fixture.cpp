// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "tool_fixture.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "kat.h"

namespace quilo_test {
namespace {

// Reads the whole file in binary; a file that cannot be opened gives an empty string, so a missing
// capture reads as no output.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program as the shell starts it: under the emulator in a cross build.
std::string quilosum_command() {
    // An empty emulator setting, as in a native build, leaves just the executable's path.
    const std::string emulator = QUILO_TEST_EMULATOR;
    return emulator.empty() ? QUILOSUM_PATH : emulator + " " + QUILOSUM_PATH;
}

}  // namespace

std::string shell_quote(const std::string &s) {
    std::string q = "'";
    for (const char c : s) {
        // Each single quote closes the quoting, adds an escaped quote and reopens it, so it's
        // becomes 'it'\''s'.
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

void ToolTest::SetUp() {
    char tmpl[] = "/tmp/quilosum-test.XXXXXX";
    // mkdtemp fills in the Xs in place; if it fails, dir_ stays empty and TearDown removes
    // nothing.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The reference library is loaded once per test, for digest().
    ref_ = std::make_unique<LoadedLibrary>(library_named("ref"));
}

void ToolTest::TearDown() {
    if (!dir_.empty()) {
        ASSERT_EQ(system(("rm -rf " + shell_quote(dir_)).c_str()), 0);
    }
}

void ToolTest::write_file(const std::string &name, const std::vector<uint8_t> &bytes) const {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
}

void ToolTest::write_file(const std::string &name, const std::string &text) const {
    write_file(name, std::vector<uint8_t>(text.begin(), text.end()));
}

RunResult ToolTest::run(const std::string &args) const {
    // The captures live beside the scratch folder so that they never show up
    // in a listing of it.
    const std::string out = dir_ + ".out", err = dir_ + ".err";
    // The parentheses group the whole argument list, background jobs included, so one pair of
    // redirections captures all of its output; $Q is a shell variable set before it.
    const std::string cmd = "cd " + shell_quote(dir_) + " && Q=" + shell_quote(quilosum_command()) + " && (" + args +
                            ") >" + shell_quote(out) + " 2>" + shell_quote(err);
    RunResult r{-1, "", "", 0};
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
        // Reached only if exec fails; _exit skips the parent's exit handlers in the copied
        // process.
        _exit(127);
    }
    EXPECT_GT(pid, 0) << "fork failed";
    int raw = 0;
    struct rusage usage {};
    // ru_maxrss of a waited child covers the children it waited for itself.
    while (pid > 0 && wait4(pid, &raw, 0, &usage) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.peak_rss_kib = usage.ru_maxrss;
    r.out = slurp(out);
    r.err = slurp(err);
    remove(out.c_str());
    remove(err.c_str());
    return r;
}

bool have_sha512sum() { return system("sha512sum --version >/dev/null 2>&1") == 0; }

std::string as_quilosum(std::string s) {
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"sha512sum:", "quilosum:"},
                                   {"SHA512 checksum line", "Quilo checksum line"},
                                   {"'sha512sum --help'", "'quilosum --help'"}}) {
        // The search resumes past the replacement, so text just written is never matched again.
        for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) {
            s.replace(at, from.size(), to);
        }
    }
    return s;
}

std::string without_digests(std::string s) {
    // Any run of 128 hex digits becomes HEX, and both tools' tagged forms become TAG (, so only
    // layout and names are compared.
    s = std::regex_replace(s, std::regex("[0-9a-f]{128}"), "HEX");
    return std::regex_replace(s, std::regex("(SHA512|Quilo-512) \\("), "TAG (");
}

std::string ToolTest::digest(int32_t hashbitlen, const std::vector<uint8_t> &bytes, int64_t bits) const {
    std::vector<uint8_t> md(static_cast<size_t>(hashbitlen) / 8);
    // With bits at -1, every bit is hashed: 300 bytes give 2400 bits.
    const uint64_t n = bits < 0 ? 8 * bytes.size() : static_cast<uint64_t>(bits);
    // An empty input is passed as a null pointer with its bit count.
    EXPECT_EQ(ref_->crypt_hash()(hashbitlen, bytes.empty() ? nullptr : bytes.data(), n, md.data()), 0);
    std::string hex = to_hex(md.data(), md.size());
    for (char &c : hex) {
        c = static_cast<char>(tolower(c));
    }
    return hex;
}

}  // namespace quilo_test
