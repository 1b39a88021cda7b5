// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// libquilo on each engine it carries, forced with QUILO_ENGINE, against the
// checking library's CryptHash (the fast library, or the reference) and the known-answer files: any split of a
// message into updates, copies of the hasher, finals in the middle.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <random>

#include "kat.h"
#include "kat_file.h"
#include "libquilo_host.h"
#include "libraries.h"
#include "pattern.h"

using namespace quilo_test;

namespace {

using Digest = std::vector<uint8_t>;

class LibquiloEngine : public LibquiloEngineTest {
protected:
    // The checking library's digest of the first `bits` bits of `msg`.
    Digest expected(int32_t hashbitlen, const uint8_t *msg, uint64_t bits) const {
        Digest d(hashbitlen / 8);
        EXPECT_EQ(check_.crypt_hash()(hashbitlen, msg, bits, d.data()), 0);
        return d;
    }

    Digest final_of(quilo_hasher &h, int32_t hashbitlen) const {
        Digest d(hashbitlen / 8);
        EXPECT_EQ(lib_->final(&h, d.data()), QUILO_OK);
        return d;
    }

    LoadedLibrary check_{checking_library()};
};

// Message lengths in bits around every block boundary of the rate, and a few
// longer ones.
std::vector<uint64_t> lengths_around_blocks(uint64_t rate) {
    std::vector<uint64_t> bits = {0, 1, 7, 8, 9, 13, 64, 100 * 8 + 5};
    for (uint64_t k = 1; k <= 3; ++k) {
        for (int64_t d : {-9, -8, -2, -1, 0, 1, 8}) {
            bits.push_back(k * rate + d);
        }
    }
    bits.push_back(40 * rate + 3);
    return bits;
}

TEST_P(LibquiloEngine, RandomSplitsCopiesAndMidwayFinalsMatchCryptHash) {
    std::mt19937_64 rng(0x51554C4F);
    for (const Variant &v : kVariants) {
        for (uint64_t bits : lengths_around_blocks(v.rate_bits)) {
            SCOPED_TRACE(std::to_string(v.hashbitlen) + " bits " + std::to_string(bits));
            const std::vector<uint8_t> msg = make_bytes((bits + 7) / 8, Fill::Random, bits + v.hashbitlen);
            quilo_hasher h;
            ASSERT_EQ(lib_->init(&h, v.hashbitlen), QUILO_OK);
            uint64_t done = 0;  // whole bytes hashed so far
            while (8 * done + 8 <= bits) {
                const uint64_t left = bits / 8 - done;
                const uint64_t n = std::min<uint64_t>(left, rng() % 4 == 0 ? rng() % 4 : rng() % (3 * v.rate_bits / 8));
                switch (rng() % 5) {
                case 0:
                    ASSERT_EQ(lib_->update_bits(&h, msg.data() + done, 8 * n), QUILO_OK);
                    break;
                case 1: {
                    // A plain copy goes on where the original was; the old
                    // one is scribbled over, so nothing may point into it.
                    quilo_hasher copy;
                    memcpy(&copy, &h, sizeof h);
                    memset(&h, 0xA5, sizeof h);
                    ASSERT_EQ(lib_->update(&copy, msg.data() + done, n), QUILO_OK);
                    memcpy(&h, &copy, sizeof h);
                    break;
                }
                case 2:
                    // Final does not end the hasher.
                    EXPECT_EQ(final_of(h, v.hashbitlen), expected(v.hashbitlen, msg.data(), 8 * done));
                    ASSERT_EQ(lib_->update(&h, msg.data() + done, n), QUILO_OK);
                    break;
                default:
                    ASSERT_EQ(lib_->update(&h, msg.data() + done, n), QUILO_OK);
                    break;
                }
                done += n;
            }
            // The last bits, possibly ending inside a byte, then an empty update.
            ASSERT_EQ(lib_->update_bits(&h, msg.data() + done, bits - 8 * done), QUILO_OK);
            ASSERT_EQ(lib_->update(&h, nullptr, 0), QUILO_OK);
            const Digest want = expected(v.hashbitlen, msg.data(), bits);
            EXPECT_EQ(final_of(h, v.hashbitlen), want);
            if (bits % 8 == 0) {
                Digest one(v.hashbitlen / 8);
                ASSERT_EQ(lib_->hash(v.hashbitlen, msg.data(), bits / 8, one.data()), QUILO_OK);
                EXPECT_EQ(one, want);
            }
        }
    }
}

TEST_P(LibquiloEngine, OneByteUpdatesAndAPrefixContinuedTwoWays) {
    const std::vector<uint8_t> msg = make_bytes(1000, Fill::Random, 7);
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.hashbitlen);
        quilo_hasher h;
        ASSERT_EQ(lib_->init(&h, v.hashbitlen), QUILO_OK);
        for (size_t i = 0; i < 600; ++i) {
            ASSERT_EQ(lib_->update(&h, &msg[i], 1), QUILO_OK);
        }
        quilo_hasher other = h;
        ASSERT_EQ(lib_->update(&h, msg.data() + 600, 400), QUILO_OK);
        ASSERT_EQ(lib_->update_bits(&other, msg.data() + 600, 3), QUILO_OK);
        EXPECT_EQ(final_of(h, v.hashbitlen), expected(v.hashbitlen, msg.data(), 8000));
        EXPECT_EQ(final_of(other, v.hashbitlen), expected(v.hashbitlen, msg.data(), 4803));
    }
}

// The committed files: every bit length below 2048, and long messages, each
// fed in two updates split at a pseudo-random byte.
TEST_P(LibquiloEngine, KnownAnswerFiles) {
    for (const std::string kind : {"ShortMsgKAT_", "LongMsgKAT_"}) {
        for (const Variant &v : kVariants) {
            const std::string path = std::string(QUILO_KAT_DIR) + "/" + kind + std::to_string(v.hashbitlen) + ".txt";
            SCOPED_TRACE(path);
            const std::vector<KatEntry> entries = read_kat_file(path);
            ASSERT_GT(entries.size(), 30u);
            for (const KatEntry &e : entries) {
                const uint64_t cut = e.databitlen / 8 == 0 ? 0 : (e.databitlen * 2654435761u) % (e.databitlen / 8);
                quilo_hasher h;
                ASSERT_EQ(lib_->init(&h, v.hashbitlen), QUILO_OK);
                ASSERT_EQ(lib_->update(&h, e.message.data(), cut), QUILO_OK);
                ASSERT_EQ(lib_->update_bits(&h, e.message.data() + cut, e.databitlen - 8 * cut), QUILO_OK);
                EXPECT_EQ(final_of(h, v.hashbitlen), e.digest) << "line " << e.line;
            }
        }
    }
}

TEST_P(LibquiloEngine, IndependentKnownAnswers) {
    const std::vector<KatRecord> records = read_kat_lines(QUILO_INDEPENDENT_KAT);
    ASSERT_GE(records.size(), 57u) << QUILO_INDEPENDENT_KAT;
    for (const KatRecord &rec : records) {
        quilo_hasher h;
        ASSERT_EQ(lib_->init(&h, rec.hashbitlen), QUILO_OK);
        ASSERT_EQ(lib_->update_bits(&h, rec.message.data(), rec.databitlen), QUILO_OK);
        EXPECT_EQ(final_of(h, rec.hashbitlen), rec.digest) << "line " << rec.line;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LibquiloEngine, ::testing::ValuesIn(libquilo_engines()), engine_test_name);

}  // namespace
