// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The provider through the real openssl command, as a user runs it: dgst
// against quilosum, mac against HMAC from its definition, list and speed;
// and the module file itself: its one export, what it links, where it
// finds libquilo.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kat.h"
#include "pattern.h"
#include "provider_fixture.h"

namespace quilo_test {
namespace {

// Filled only by run: status is the command's exit code, or -1 when the shell did not exit
// normally (for example, when killed by a signal); out and err hold everything it wrote to stdout
// and stderr.
struct CommandResult {
    int status;
    std::string out, err;
};

// Reads the whole file byte for byte, so that command output is compared exactly, including its
// final newline.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lowercases whatever case to_hex produces, so the result can be compared with the lowercase hex
// that quilosum and openssl dgst print; the mac test compares with to_hex unchanged.
std::string lower_hex(const Bytes &b) {
    std::string h = to_hex(b.data(), b.size());
    for (char &c : h) {
        c = static_cast<char>(tolower(c));
    }
    return h;
}

// Splits at newlines without producing an empty entry after a trailing newline, so "a\nb\n" gives
// two lines and the counts below equal the number of files.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        v.push_back(l);
    }
    return v;
}

// The openssl command with the module folder and the quilo provider; the
// default provider beside it where the command needs more (speed seeds a
// random generator, for example).
const std::string kOpenssl = std::string(OPENSSL_PROGRAM);
// Starts with a space so it can follow any subcommand directly; -provider-path must come before
// -provider so the module is looked for in the build folder.
const std::string kLoad = " -provider-path " QUILO_PROVIDER_DIR " -provider quilo";

class OpensslCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in tmpl in place, so dir_ gets the real folder name.
        char tmpl[] = "/tmp/quilo-provider-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    // An ASSERT here makes a failed removal fail the test instead of leaving the folder behind
    // unnoticed.
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0); }

    // Returns the bare name, not the full path, because run changes into dir_ and commands refer
    // to files relatively.
    std::string write(const std::string &name, const Bytes &bytes) const {
        std::ofstream(dir_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return name;
    }

    // Runs `cmd` with the scratch folder as working directory.
    CommandResult run(const std::string &cmd) const {
        // The capture files sit beside the scratch folder, not inside it, so they never show up
        // among the test's files; run removes them itself.
        const std::string out = dir_ + ".out", err = dir_ + ".err";
        const int raw = system(("cd '" + dir_ + "' && " + cmd + " >'" + out + "' 2>'" + err + "'").c_str());
        // WIFEXITED is false for anything but a normal exit, including system's own -1 failure,
        // which maps to status -1.
        CommandResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
        remove(out.c_str());
        remove(err.c_str());
        return r;
    }

    std::string dir_;
};

TEST_F(OpensslCommandTest, DgstPrintsTheDigestsQuilosumPrints) {
    // Sizes surround the 192-byte block: empty, short, one byte below, exactly one block, and many
    // blocks.
    const std::vector<size_t> sizes = {0, 3, 191, 192, 5000, 300000};
    std::string files;
    for (const size_t n : sizes) {
        // Each file is seeded with its own size, so make_bytes(n, Fill::Random, n) below rebuilds
        // the same content for the expected digest.
        files += " " + write("m" + std::to_string(n), make_bytes(n, Fill::Random, n));
    }
    // All three commands get the same file list in the same order, so line i of each output
    // belongs to sizes[i].
    const CommandResult sum = run(std::string(QUILOSUM_PATH) + files);
    const CommandResult dgst = run(kOpenssl + " dgst" + kLoad + " -quilo-512" + files);
    const CommandResult raw = run(kOpenssl + " dgst" + kLoad + " -quilo-512 -r" + files);
    ASSERT_EQ(sum.status, 0) << sum.err;
    ASSERT_EQ(dgst.status, 0) << dgst.err;
    ASSERT_EQ(raw.status, 0) << raw.err;
    const auto s = lines(sum.out), d = lines(dgst.out), r = lines(raw.out);
    ASSERT_EQ(s.size(), sizes.size());
    ASSERT_EQ(d.size(), sizes.size());
    ASSERT_EQ(r.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "m" + std::to_string(sizes[i]);
        // quilosum prints "hex  name"; the hex ends at the first space, and the next line checks
        // for exactly two spaces before the name.
        const std::string hex = s[i].substr(0, s[i].find(' '));
        EXPECT_EQ(s[i], hex + "  " + name);
        EXPECT_EQ(hex, lower_hex(quilo_digest(512, make_bytes(sizes[i], Fill::Random, sizes[i]))));
        // Without -r, dgst prints the uppercase algorithm name with the file name in parentheses;
        // with -r it prints the hex, a space and "*name".
        EXPECT_EQ(d[i], "QUILO-512(" + name + ")= " + hex);
        EXPECT_EQ(r[i], hex + " *" + name);
    }
}

TEST_F(OpensslCommandTest, ListShowsTheDigestAndTheMac) {
    const CommandResult digests = run(kOpenssl + " list" + kLoad + " -digest-algorithms");
    const CommandResult macs = run(kOpenssl + " list" + kLoad + " -mac-algorithms");
    ASSERT_EQ(digests.status, 0) << digests.err;
    ASSERT_EQ(macs.status, 0) << macs.err;
    // The braces list both aliases of one algorithm; "@ quilo" shows which provider serves it.
    EXPECT_NE(digests.out.find("{ QUILO-512, QUILO512 } @ quilo"), std::string::npos) << digests.out;
    EXPECT_NE(macs.out.find("QUILO-HMAC @ quilo"), std::string::npos) << macs.out;
}

TEST_F(OpensslCommandTest, MacEqualsHmacFromTheDefinition) {
    const Bytes msg = make_bytes(1000, Fill::Random, 42);
    const std::string file = write("msg", msg);
    for (const DigestChoice &d : kMacDigests) {
        // The HMAC block is the rate in bytes: for 512 bits, (2560 - 1024) / 8 = 192. A key of
        // block + 1 bytes must first be hashed, while a key of exactly block bytes is used as it
        // is.
        const size_t block = static_cast<size_t>(2560 - 2 * d.bits) / 8;
        for (const size_t key_len : {size_t{0}, size_t{16}, block, block + 1}) {
            const Bytes key = make_bytes(key_len, Fill::Random, key_len);
            const CommandResult mac = run(kOpenssl + " mac" + kLoad + " -macopt digest:" + d.name +
                                " -macopt hexkey:" + to_hex(key.data(), key.size()) + " -in " + file +
                                " QUILO-HMAC");
            ASSERT_EQ(mac.status, 0) << mac.err;
            // The mac command prints exactly the MAC's bytes in hex followed by one newline, and
            // nothing else.
            EXPECT_EQ(mac.out, to_hex(reference_hmac(d.bits, key, msg).data(), d.bits / 8) + "\n")
                << d.name << ", " << key_len << "-byte key";
        }
    }
}

TEST_F(OpensslCommandTest, MacRefusesAnUnknownDigestByName) {
    write("msg", {'a'});
    // SHA256 exists in other providers but is not a Quilo digest, so the MAC must refuse it and
    // print no output.
    const CommandResult mac = run(kOpenssl + " mac" + kLoad + " -macopt digest:SHA256 -macopt hexkey:00 -in msg QUILO-HMAC");
    EXPECT_NE(mac.status, 0);
    EXPECT_EQ(mac.out, "");
    EXPECT_NE(mac.err.find("invalid digest"), std::string::npos) << mac.err;
}

// One second at one size: this shows that it runs, not how fast.
TEST_F(OpensslCommandTest, SpeedRunsTheDigest) {
    const CommandResult speed = run(kOpenssl + " speed" + kLoad + " -provider default -seconds 1 -bytes 64 -evp QUILO-512");
    ASSERT_EQ(speed.status, 0) << speed.err;
    EXPECT_NE(speed.out.find("QUILO-512"), std::string::npos) << speed.out;
}

// The snippet docs/provider.md gives: the module loaded by a configuration file
// beside the default provider, with no provider options on the command.
TEST_F(OpensslCommandTest, ConfigurationFileLoadsItBesideTheDefaultProvider) {
    // The module is named by an absolute path, while OPENSSL_CONF below is relative; it works only
    // because run executes inside dir_.
    std::ofstream(dir_ + "/openssl.cnf") << "openssl_conf = openssl_init\n"
                                            "[openssl_init]\n"
                                            "providers = provider_sect\n"
                                            "[provider_sect]\n"
                                            "default = default_sect\n"
                                            "quilo = quilo_sect\n"
                                            "[default_sect]\n"
                                            "activate = 1\n"
                                            "[quilo_sect]\n"
                                            "module = " QUILO_PROVIDER_MODULE "\n"
                                            "activate = 1\n";
    write("msg", {'a', 'b', 'c'});
    const CommandResult quilo = run("OPENSSL_CONF=openssl.cnf " + kOpenssl + " dgst -quilo-512 -r msg");
    const CommandResult sha = run("OPENSSL_CONF=openssl.cnf " + kOpenssl + " dgst -sha512 -r msg");
    ASSERT_EQ(quilo.status, 0) << quilo.err;
    ASSERT_EQ(sha.status, 0) << sha.err;
    EXPECT_EQ(quilo.out, lower_hex(quilo_digest(512, {'a', 'b', 'c'})) + " *msg\n");
    // 128 hex characters plus " *msg\n" (6 characters): SHA-512 works, so the default provider is
    // active alongside quilo.
    EXPECT_EQ(sha.out.size(), 128u + 6);
}

// Installed, lib/ossl-modules/quilo.so finds the libquilo installed beside
// it, not the build tree's.
TEST_F(OpensslCommandTest, InstalledModuleRunsFromItsPrefix) {
    // --prefix prefix is relative, so the Runtime component is installed inside the scratch
    // folder.
    const CommandResult install = run(std::string(CMAKE_COMMAND) + " --install " PROJECT_BINARY_DIR
                                      " --component Runtime --prefix prefix");
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const std::string modules = dir_ + "/prefix/" QUILO_INSTALL_LIBDIR "/ossl-modules";
    const CommandResult ldd = run("ldd " + modules + "/quilo.so");
    ASSERT_EQ(ldd.status, 0) << ldd.err;
    // ldd shows the path it resolved through the module's RUNPATH; "modules/../libquilo.so.1"
    // proves the installed copy was found, not the one in the build tree.
    EXPECT_NE(ldd.out.find("libquilo.so.1 => " + modules + "/../libquilo.so.1"), std::string::npos) << ldd.out;
    write("msg", {'a', 'b', 'c'});
    const CommandResult dgst = run(kOpenssl + " dgst -provider-path " + modules + " -provider quilo -quilo-512 -r msg");
    ASSERT_EQ(dgst.status, 0) << dgst.err;
    EXPECT_EQ(dgst.out, lower_hex(quilo_digest(512, {'a', 'b', 'c'})) + " *msg\n");
}

TEST_F(OpensslCommandTest, ModuleExportsOnlyTheEntryAndLinksOnlyWhatItUses) {
    const CommandResult nm = run("nm -D --defined-only " QUILO_PROVIDER_MODULE);
    ASSERT_EQ(nm.status, 0) << nm.err;
    const auto symbols = lines(nm.out);
    // nm prints one line per defined dynamic symbol, so a single line means a single export.
    ASSERT_EQ(symbols.size(), 1u) << nm.out;
    EXPECT_NE(symbols[0].find(" T OSSL_provider_init"), std::string::npos) << nm.out;

    const CommandResult elf = run("readelf -d " QUILO_PROVIDER_MODULE);
    ASSERT_EQ(elf.status, 0) << elf.err;
    std::vector<std::string> needed;
    std::string runpath;
    for (const std::string &l : lines(elf.out)) {
        // In readelf -d output, the value of NEEDED and RUNPATH entries sits between brackets;
        // lines without brackets are skipped.
        const size_t open = l.find('['), close = l.rfind(']');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        if (l.find("(NEEDED)") != std::string::npos) {
            needed.push_back(l.substr(open + 1, close - open - 1));
        } else if (l.find("(RUNPATH)") != std::string::npos) {
            runpath = l.substr(open + 1, close - open - 1);
        }
    }
    // The comparison is on a vector, so the order must match as well: readelf lists the entries in
    // the order they are stored in the file.
    EXPECT_EQ(needed, (std::vector<std::string>{"libquilo.so.1", "libcrypto.so.3", "libc.so.6"}));
    // lib/ossl-modules/quilo.so finds lib/libquilo.so.1 in either tree.
    EXPECT_EQ(runpath.rfind("$ORIGIN/..", 0), 0u) << runpath;
}

}  // namespace
}  // namespace quilo_test
