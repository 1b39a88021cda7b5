// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// libquilo under misuse: every error code, nothing written on an error, no
// byte read past the message or written past the digest, exactly its
// exports, and the engine choice when the asked-for engine cannot run.
#include <gtest/gtest.h>
#include <string.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "command.h"
#include "guarded.h"
#include "libquilo_host.h"
#include "libraries.h"
#include "pattern.h"

using namespace quilo_test;

namespace {

using LibquiloMisuse = LibquiloEngineTest;

// A hasher that has hashed 13 bits, so it ended inside a byte.
struct Fixture {
    // Four hashers for the cases to work on: fresh is initialised at 512 bits, partial at 768
    // bits, zeros is all zero bytes and garbage is random bytes.
    quilo_hasher fresh, partial, zeros, garbage;
    uint8_t msg[4] = {0xCA, 0xF7, 0x01, 0x02};
    // Sized for the longest digest, so a stray write anywhere in it shows in the whole-struct
    // memcmp below.
    uint8_t digest[QUILO_MAX_DIGEST_BYTES];
};

TEST_P(LibquiloMisuse, EveryErrorCodeLeavesHasherAndDigestUntouched) {
    const Libquilo &q = *lib_;
    Fixture f;
    ASSERT_EQ(q.init(&f.fresh, 512), QUILO_OK);
    ASSERT_EQ(q.init(&f.partial, 768), QUILO_OK);
    // 13 bits is one whole byte and five bits of the next, so partial now stops inside a byte and
    // must refuse any further non-empty update.
    ASSERT_EQ(q.update_bits(&f.partial, f.msg, 13), QUILO_OK);
    memset(&f.zeros, 0, sizeof f.zeros);
    // A fixed seed of 3 gives the same garbage bytes on every run, so a failure can be repeated.
    const std::vector<uint8_t> junk = make_bytes(sizeof f.garbage, Fill::Random, 3);
    memcpy(&f.garbage, junk.data(), sizeof f.garbage);

    // Damaged hashers: each field of an initialised one pushed out of range.
    quilo_hasher bad_length = f.fresh, bad_fill = f.fresh, bad_engine = f.fresh;
    // Each copy has one field pushed out of range and every other field left valid, so each case
    // tests a single check.
    bad_length.hashbitlen_ = 640;
    bad_fill.block_bits_ = 1536;
    bad_engine.engine_ = 200;

    struct Case {
        const char *what;
        std::function<int32_t(Fixture &)> call;
        int32_t code;
    };
    // Each case pairs a call with the code it must return; init targets garbage so that a failing
    // init must leave even random bytes as they were.
    const Case cases[] = {
        {"init null hasher", [&](Fixture &) { return q.init(nullptr, 512); }, QUILO_ERR_NULL},
        {"init 0", [&](Fixture &x) { return q.init(&x.garbage, 0); }, QUILO_ERR_HASHBITLEN},
        {"init 256", [&](Fixture &x) { return q.init(&x.garbage, 256); }, QUILO_ERR_HASHBITLEN},
        {"init 513", [&](Fixture &x) { return q.init(&x.garbage, 513); }, QUILO_ERR_HASHBITLEN},
        {"init -512", [&](Fixture &x) { return q.init(&x.garbage, -512); }, QUILO_ERR_HASHBITLEN},
        {"init INT32_MIN", [&](Fixture &x) { return q.init(&x.garbage, INT32_MIN); }, QUILO_ERR_HASHBITLEN},
        {"init 66560, low bits 1024", [&](Fixture &x) { return q.init(&x.garbage, 1024 + 65536); }, QUILO_ERR_HASHBITLEN},
        {"update null hasher", [&](Fixture &x) { return q.update(nullptr, x.msg, 1); }, QUILO_ERR_NULL},
        {"update null data", [&](Fixture &x) { return q.update(&x.fresh, nullptr, 1); }, QUILO_ERR_NULL},
        {"update_bits null data", [&](Fixture &x) { return q.update_bits(&x.fresh, nullptr, 1); }, QUILO_ERR_NULL},
        {"update zeroed hasher", [&](Fixture &x) { return q.update(&x.zeros, x.msg, 1); }, QUILO_ERR_STATE},
        {"update garbage hasher", [&](Fixture &x) { return q.update(&x.garbage, x.msg, 1); }, QUILO_ERR_STATE},
        {"update bad length", [&](Fixture &x) { return q.update(&bad_length, x.msg, 1); }, QUILO_ERR_STATE},
        {"update bad fill", [&](Fixture &x) { return q.update(&bad_fill, x.msg, 1); }, QUILO_ERR_STATE},
        {"update bad engine", [&](Fixture &x) { return q.update(&bad_engine, x.msg, 1); }, QUILO_ERR_STATE},
        {"update after partial byte", [&](Fixture &x) { return q.update(&x.partial, x.msg, 1); }, QUILO_ERR_PARTIAL_BYTE},
        {"update_bits after partial byte", [&](Fixture &x) { return q.update_bits(&x.partial, x.msg, 1); }, QUILO_ERR_PARTIAL_BYTE},
        {"final null hasher", [&](Fixture &x) { return q.final(nullptr, x.digest); }, QUILO_ERR_NULL},
        {"final null digest", [&](Fixture &x) { return q.final(&x.fresh, nullptr); }, QUILO_ERR_NULL},
        {"final zeroed hasher", [&](Fixture &x) { return q.final(&x.zeros, x.digest); }, QUILO_ERR_STATE},
        {"final bad fill", [&](Fixture &x) { return q.final(&bad_fill, x.digest); }, QUILO_ERR_STATE},
        {"hash null digest", [&](Fixture &x) { return q.hash(512, x.msg, 1, nullptr); }, QUILO_ERR_NULL},
        {"hash null data", [&](Fixture &x) { return q.hash(512, nullptr, 1, x.digest); }, QUILO_ERR_NULL},
        {"hash 640", [&](Fixture &x) { return q.hash(640, x.msg, 1, x.digest); }, QUILO_ERR_HASHBITLEN},
        // Still fine: empty updates, even after a partial byte, and null data.
        {"empty update after partial byte", [&](Fixture &x) { return q.update(&x.partial, nullptr, 0); }, QUILO_OK},
        {"empty update_bits", [&](Fixture &x) { return q.update_bits(&x.partial, x.msg, 0); }, QUILO_OK},
    };
    // Every case runs against the same fixture, so an error that wrote anything would also spoil
    // the cases after it; the checks below catch that at the case that did it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The copy is taken anew for each case, so even the QUILO_OK cases must leave every hasher
        // byte-for-byte unchanged.
        Fixture before = f;
        // Refilled with 0x5A before each call, so any write to the digest shows against the copy.
        memset(f.digest, 0x5A, sizeof f.digest);
        memcpy(before.digest, f.digest, sizeof f.digest);
        // The lambdas capture the damaged hashers by reference, outside the fixture, so they need
        // their own copies to compare.
        const quilo_hasher bl = bad_length, bf = bad_fill, be = bad_engine;
        EXPECT_EQ(c.call(f), c.code);
        EXPECT_EQ(memcmp(&f, &before, sizeof f), 0) << "an error wrote to a hasher or the digest";
        EXPECT_EQ(memcmp(&bl, &bad_length, sizeof bl), 0);
        EXPECT_EQ(memcmp(&bf, &bad_fill, sizeof bf), 0);
        EXPECT_EQ(memcmp(&be, &bad_engine, sizeof be), 0);
    }
}

// Messages that end right before an inaccessible page, at every length
// around the block sizes, and digests that do the same.
TEST_P(LibquiloMisuse, NoByteReadPastTheMessageOrWrittenPastTheDigest) {
    for (const Variant &v : kVariants) {
        // Both rate_bits and hashbitlen are turned into bytes, for the message lengths and the
        // digest buffer.
        const size_t rate = v.rate_bits / 8, out = v.hashbitlen / 8;
        GuardedBuffer digest(out);
        // Lengths of zero, one, and one below, at and above one and two blocks, so the last byte
        // before the guard page is read at each block boundary.
        for (size_t len : {size_t{0}, size_t{1}, rate - 1, rate, rate + 1, 2 * rate - 1, 2 * rate + 5}) {
            SCOPED_TRACE(std::to_string(v.hashbitlen) + " / " + std::to_string(len));
            GuardedBuffer msg(len);
            memset(msg.data(), 0x3C, len);
            // An empty message is passed as null data, which hash must accept when the length is
            // 0.
            ASSERT_EQ(lib_->hash(v.hashbitlen, len ? msg.data() : nullptr, len, digest.data()), QUILO_OK);
            quilo_hasher h;
            ASSERT_EQ(lib_->init(&h, v.hashbitlen), QUILO_OK);
            ASSERT_EQ(lib_->update(&h, msg.data(), len), QUILO_OK);
            ASSERT_EQ(lib_->final(&h, digest.data()), QUILO_OK);
            if (len > 0) {
                // A bit string ending inside the last byte reads that byte only.
                ASSERT_EQ(lib_->init(&h, v.hashbitlen), QUILO_OK);
                // 8 * len - 3 bits ends five bits into the last byte (len 1 gives 5 bits), so that
                // byte, which sits right before the inaccessible page, must be the last one read.
                ASSERT_EQ(lib_->update_bits(&h, msg.data(), 8 * len - 3), QUILO_OK);
                ASSERT_EQ(lib_->final(&h, digest.data()), QUILO_OK);
            }
        }
    }
}

// One instance of each test per engine name that libquilo_engines returns.
INSTANTIATE_TEST_SUITE_P(Engines, LibquiloMisuse, ::testing::ValuesIn(libquilo_engines()), engine_test_name);

TEST(LibquiloChoice, AnEngineTheProcessorLacksOrAnUnknownNameFallsBackToTheBest) {
    // Stays "portable" when no listed engine runs here; otherwise it becomes the last runnable
    // engine in list order.
    std::string best = "portable";
    for (const std::string &e : libquilo_engines()) {
        if (processor_runs(e)) {
            best = e;
        }
    }
    for (const std::string &e : libquilo_engines()) {
        // Only engines this processor cannot run are asked for here; each must give way to the
        // best one.
        if (!processor_runs(e)) {
            Libquilo lib(e);
            EXPECT_STREQ(lib.engine(), best.c_str()) << "asked for " << e;
        }
    }
    // Names that differ from a real one only in case or by a trailing space must count as unknown.
    for (const char *name : {"", "AVX2", "sse2", "portable "}) {
        Libquilo lib(name);
        EXPECT_STREQ(lib.engine(), best.c_str()) << "asked for '" << name << "'";
    }
}

TEST(LibquiloLinkage, ExportsOnlyItsApiAndNeedsOnlyTheCLibrary) {
    if (QUILO_TEST_INSTRUMENTED) {
        GTEST_SKIP() << "the sanitizer runtime adds its own exports and NEEDED entries";
    }
    // nm -D --defined-only prints one line per defined dynamic symbol, with its address, type and
    // name.
    std::istringstream symbols(command_output(std::string(QUILO_NM) + " -D --defined-only '" + QUILO_LIBQUILO_PATH + "'"));
    std::set<std::string> exported;
    std::string addr, type, name;
    while (symbols >> addr >> type >> name) {
        exported.insert(name);
    }
    const std::set<std::string> want = {"quilo_hasher_init",  "quilo_hasher_update", "quilo_hasher_update_bits",
                                        "quilo_hasher_final", "quilo_hash",          "quilo_engine",
                                        "quilo_hash_many",    "quilo_hasher_update_many",
                                        "quilo_hmac_init",    "quilo_hmac_update",   "quilo_hmac_final",
                                        "quilo_hmac"};
    // Set equality, so an extra export fails just as a missing one does.
    EXPECT_EQ(exported, want);

    std::istringstream lines(command_output(std::string(QUILO_READELF) + " -d '" + QUILO_LIBQUILO_PATH + "'"));
    // Captures the library name between brackets on each NEEDED line of readelf -d.
    const std::regex entry(R"(\(NEEDED\).*\[(.*)\])");
    std::set<std::string> needed;
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_search(line, m, entry)) {
            needed.insert(m[1]);
        }
    }
    // The only NEEDED entry allowed is the C library.
    EXPECT_EQ(needed, std::set<std::string>{"libc.so.6"});
}

}  // namespace
