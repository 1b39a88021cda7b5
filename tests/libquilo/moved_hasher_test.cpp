// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Hashers copied between machines. moved_hashers.txt holds hashers as each
// engine of each processor family writes them; here every one of them
// either continues to the right digest (its engine runs here) or is refused
// with QUILO_ERR_STATE and left alone, never finished with a wrong digest.
// The lines this build writes itself must be the committed ones, so a
// change of an engine's form of the state shows here first.
#include <gtest/gtest.h>
#include <string.h>

#include <fstream>
#include <sstream>

#include "kat.h"
#include "libquilo_host.h"
#include "libraries.h"
#include "pattern.h"

using namespace quilo_test;

namespace {

using Digest = std::vector<uint8_t>;

// What a hasher of the file has hashed (more than a block, so its state is
// not the initial one, and part of a block buffered), and what follows.
std::vector<uint8_t> prefix(int32_t hashbitlen) {
    return make_bytes(static_cast<size_t>(2560 - 2 * hashbitlen) / 8 + 37, Fill::Random, hashbitlen);
}
const std::vector<uint8_t> kSuffix = make_bytes(300, Fill::Random, 0x5CF);

// An engine's form of the state, as the file names it: the portable
// engine's depends on the byte order.
std::string form_of(const std::string &engine) {
    if (engine != "portable") {
        return engine;
    }
    return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? "portable-be" : "portable-le";
}

struct MovedHasher {
    std::string form;
    int32_t hashbitlen;
    quilo_hasher h;
    int line;
};

std::vector<MovedHasher> read_moved_hashers() {
    std::ifstream in(QUILO_MOVED_HASHERS);
    EXPECT_TRUE(in) << QUILO_MOVED_HASHERS;
    std::vector<MovedHasher> out;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#') {
            continue;
        }
        std::istringstream fields(text);
        MovedHasher m;
        std::string hex;
        fields >> m.form >> m.hashbitlen >> hex;
        const std::vector<uint8_t> bytes = from_hex(hex);
        EXPECT_EQ(bytes.size(), sizeof m.h) << "line " << line;
        if (bytes.size() != sizeof m.h) {
            continue;
        }
        memcpy(&m.h, bytes.data(), sizeof m.h);
        m.line = line;
        out.push_back(m);
    }
    return out;
}

// The line of the file for `engine`'s hasher at `hashbitlen`.
std::string written_line(const Libquilo &lib, const std::string &engine, int32_t hashbitlen) {
    quilo_hasher h;
    const std::vector<uint8_t> p = prefix(hashbitlen);
    EXPECT_EQ(lib.init(&h, hashbitlen), QUILO_OK);
    EXPECT_EQ(lib.update(&h, p.data(), p.size()), QUILO_OK);
    return form_of(engine) + " " + std::to_string(hashbitlen) + " " +
           to_hex(reinterpret_cast<const uint8_t *>(&h), sizeof h);
}

using LibquiloMovedHasher = LibquiloEngineTest;

TEST_P(LibquiloMovedHasher, WritesTheCommittedHashers) {
    std::ifstream in(QUILO_MOVED_HASHERS);
    std::stringstream file;
    file << in.rdbuf();
    for (const Variant &v : kVariants) {
        const std::string line = written_line(*lib_, GetParam(), v.hashbitlen);
        EXPECT_NE(file.str().find(line + "\n"), std::string::npos)
            << "not in " << QUILO_MOVED_HASHERS << " (the form of the state changed, or a new engine):\n"
            << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LibquiloMovedHasher, ::testing::ValuesIn(libquilo_engines()), engine_test_name);

TEST(LibquiloMovedHashers, ContinueWhereTheirEngineRunsAndAreRefusedElsewhere) {
    const std::vector<MovedHasher> moved = read_moved_hashers();
    // portable and two engines of each vector family, at each length.
    ASSERT_GE(moved.size(), 3u * 5);
    Libquilo lib("");
    for (const MovedHasher &m : moved) {
        SCOPED_TRACE(m.form + " " + std::to_string(m.hashbitlen) + ", line " + std::to_string(m.line));
        bool runs_here = false;
        for (const std::string &e : libquilo_engines()) {
            runs_here = runs_here || (processor_runs(e) && form_of(e) == m.form);
        }
        quilo_hasher h = m.h;
        Digest got(m.hashbitlen / 8, 0x5A);
        const Digest untouched = got;
        if (!runs_here) {
            EXPECT_EQ(lib.update(&h, kSuffix.data(), kSuffix.size()), QUILO_ERR_STATE);
            EXPECT_EQ(lib.final(&h, got.data()), QUILO_ERR_STATE);
            quilo_hasher *named = &h;
            const void *data = kSuffix.data();
            const size_t len = kSuffix.size();
            EXPECT_EQ(lib.update_many(&named, 1, &data, &len), QUILO_ERR_STATE);
            EXPECT_EQ(memcmp(&h, &m.h, sizeof h), 0);
            EXPECT_EQ(got, untouched);
            continue;
        }
        std::vector<uint8_t> whole = prefix(m.hashbitlen);
        whole.insert(whole.end(), kSuffix.begin(), kSuffix.end());
        Digest want(m.hashbitlen / 8);
        ASSERT_EQ(lib.hash(m.hashbitlen, whole.data(), whole.size(), want.data()), QUILO_OK);
        ASSERT_EQ(lib.update(&h, kSuffix.data(), kSuffix.size()), QUILO_OK);
        ASSERT_EQ(lib.final(&h, got.data()), QUILO_OK);
        EXPECT_EQ(got, want);
    }
}

}  // namespace
