// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// quilo_hash_many and quilo_hasher_update_many on each engine libquilo
// carries, against one quilo_hash call per message: random sets of
// messages, streaming in random pieces through hashers anywhere in memory,
// and every error code with nothing written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <random>
#include <vector>

#include "libquilo_host.h"
#include "libraries.h"
#include "pattern.h"

using namespace quilo_test;

namespace {

using Digest = std::vector<uint8_t>;
using LibquiloMany = LibquiloEngineTest;

// A set of messages with lengths around every rate (so that tails of one,
// two and no whole blocks meet in the lanes), an empty one, each read from
// an address of its own alignment.
struct MessageSet {
    std::vector<std::vector<uint8_t>> storage;
    std::vector<const void *> data;
    std::vector<size_t> lens;
};

MessageSet random_set(size_t count, std::mt19937_64 &rng, size_t huge_at) {
    static const size_t rates[] = {192, 128, 64};
    MessageSet set;
    for (size_t i = 0; i < count; ++i) {
        size_t len;
        if (i == huge_at) {
            len = size_t{1} << 20;
        } else if (rng() % 8 == 0) {
            len = 0;
        } else {
            len = rates[rng() % 3] * (rng() % 4) + rng() % 5;
            len = len < 2 ? len : len - 2;  // k rate - 2 .. k rate + 2
        }
        const size_t offset = rng() % 8;
        set.storage.push_back(make_bytes(offset + len, Fill::Random, rng()));
        set.lens.push_back(len);
        // An empty message may come as NULL.
        set.data.push_back(len == 0 && rng() % 2 ? nullptr : set.storage.back().data() + offset);
    }
    return set;
}

TEST_P(LibquiloMany, RandomSetsMatchOneHashPerMessage) {
    std::mt19937_64 rng(0x4D414E59);
    for (const Variant &v : kVariants) {
        const size_t out = v.hashbitlen / 8;
        for (size_t count = 0; count <= 17; ++count) {
            SCOPED_TRACE(std::to_string(v.hashbitlen) + ", " + std::to_string(count) + " messages");
            // One set per digest length carries a megabyte, so that one lane
            // runs on long after the others have turned over many times.
            const MessageSet set = random_set(count, rng, count == 9 ? rng() % count : count);
            Digest many(count * out + 1, 0xA5);  // a guard byte after the last digest
            ASSERT_EQ(lib_->hash_many(v.hashbitlen, count, set.data.data(), set.lens.data(), many.data()), QUILO_OK);
            EXPECT_EQ(many.back(), 0xA5);
            for (size_t i = 0; i < count; ++i) {
                Digest one(out);
                ASSERT_EQ(lib_->hash(v.hashbitlen, set.data[i], set.lens[i], one.data()), QUILO_OK);
                EXPECT_EQ(Digest(many.begin() + i * out, many.begin() + (i + 1) * out), one)
                    << "message " << i << " of " << set.lens[i] << " bytes";
            }
        }
    }
    // Count 0: the arrays may be null.
    EXPECT_EQ(lib_->hash_many(512, 0, nullptr, nullptr, nullptr), QUILO_OK);
}

// Hashers in malloc'd memory at odd addresses, of every digest length,
// each fed its message in random pieces; every call names a random choice
// of them, some twice, so pieces of one hasher follow each other in one
// call.
TEST_P(LibquiloMany, StreamingInRandomPiecesMatchesOneHashPerMessage) {
    std::mt19937_64 rng(0x53545245);
    constexpr size_t kHashers = 11;
    uint8_t *arena = static_cast<uint8_t *>(malloc(kHashers * (sizeof(quilo_hasher) + 8)));
    ASSERT_NE(arena, nullptr);
    std::vector<quilo_hasher *> hashers;
    std::vector<std::vector<uint8_t>> messages;
    std::vector<size_t> fed(kHashers, 0);
    for (size_t k = 0; k < kHashers; ++k) {
        // Offsets 1 .. 7 and 0: every alignment but the hasher's own.
        hashers.push_back(reinterpret_cast<quilo_hasher *>(arena + k * (sizeof(quilo_hasher) + 8) + (k + 1) % 8));
        const int32_t bits = kVariants[k % 3].hashbitlen;
        // A plain copy is a hasher too: init one elsewhere and move it in.
        quilo_hasher start;
        ASSERT_EQ(lib_->init(&start, bits), QUILO_OK);
        memcpy(static_cast<void *>(hashers[k]), &start, sizeof start);
        messages.push_back(make_bytes(rng() % 9000, Fill::Random, k));
    }
    for (int call = 0; call < 60; ++call) {
        std::vector<quilo_hasher *> named;
        std::vector<const void *> data;
        std::vector<size_t> lens;
        // Now and then more updates than the library takes in one window.
        const size_t count = call % 20 == 19 ? 150 : rng() % 9;
        for (size_t i = 0; i < count; ++i) {
            const size_t k = rng() % kHashers;
            const size_t left = messages[k].size() - fed[k];
            const size_t n = std::min<size_t>(left, rng() % 3 == 0 ? rng() % 8 : rng() % 700);
            named.push_back(hashers[k]);
            data.push_back(n == 0 ? nullptr : messages[k].data() + fed[k]);
            lens.push_back(n);
            fed[k] += n;
        }
        ASSERT_EQ(lib_->update_many(named.data(), count, data.data(), lens.data()), QUILO_OK);
    }
    for (size_t k = 0; k < kHashers; ++k) {
        SCOPED_TRACE("hasher " + std::to_string(k));
        const size_t rest = messages[k].size() - fed[k];
        const void *p = messages[k].data() + fed[k];
        quilo_hasher *h = hashers[k];
        const size_t one = 1;
        ASSERT_EQ(lib_->update_many(&h, 1, &p, &rest), QUILO_OK);
        ASSERT_EQ(lib_->update_many(&h, 0, nullptr, &one), QUILO_OK);
        const int32_t bits = kVariants[k % 3].hashbitlen;
        Digest got(bits / 8), want(bits / 8);
        ASSERT_EQ(lib_->final(h, got.data()), QUILO_OK);
        ASSERT_EQ(lib_->hash(bits, messages[k].data(), messages[k].size(), want.data()), QUILO_OK);
        EXPECT_EQ(got, want);
    }
    free(arena);
}

// A hasher whose state bytes were damaged (or crafted: restored from
// storage nobody checked) may hash wrongly itself, but must never change a
// hasher that shares lanes with it. Each damage sits in each lane of calls
// of two to four hashers; the sound ones must give the digests they give
// alone. Every state byte >= 16 once made the packed avx512 kernel carry
// bits into the neighbour's nibbles.
TEST_P(LibquiloMany, ADamagedHasherNeverChangesTheHashersBesideIt) {
    struct Damage {
        const char *what;
        std::function<void(uint8_t *state, size_t n)> apply;
    };
    const Damage damages[] = {
        {"every state byte | 0xF0", [](uint8_t *s, size_t n) { for (size_t i = 0; i < n; ++i) s[i] |= 0xF0; }},
        {"every state byte 0xFF", [](uint8_t *s, size_t n) { memset(s, 0xFF, n); }},
        {"random state bytes", [](uint8_t *s, size_t n) {
             const std::vector<uint8_t> junk = make_bytes(n, Fill::Random, 0xDA);
             memcpy(s, junk.data(), n);
         }},
    };
    for (const Variant &v : kVariants) {
        const size_t rate = v.rate_bits / 8, out = v.hashbitlen / 8;
        // Prefixes that leave part of a block buffered, then three blocks more.
        const std::vector<uint8_t> piece = make_bytes(3 * rate + 5, Fill::Random, v.hashbitlen);
        std::vector<quilo_hasher> sound(4);
        std::vector<Digest> alone(4, Digest(out));
        for (size_t k = 0; k < 4; ++k) {
            const std::vector<uint8_t> prefix = make_bytes(rate + 7 * k, Fill::Random, 100 + k);
            ASSERT_EQ(lib_->init(&sound[k], v.hashbitlen), QUILO_OK);
            ASSERT_EQ(lib_->update(&sound[k], prefix.data(), prefix.size()), QUILO_OK);
            quilo_hasher h = sound[k];
            ASSERT_EQ(lib_->update(&h, piece.data(), piece.size()), QUILO_OK);
            ASSERT_EQ(lib_->final(&h, alone[k].data()), QUILO_OK);
        }
        for (const Damage &d : damages) {
            for (size_t lanes = 2; lanes <= 4; ++lanes) {
                for (size_t bad = 0; bad < lanes; ++bad) {
                    SCOPED_TRACE(std::to_string(v.hashbitlen) + ", " + d.what + ", hasher " + std::to_string(bad) +
                                 " of " + std::to_string(lanes));
                    std::vector<quilo_hasher> hs(sound.begin(), sound.begin() + lanes);
                    d.apply(hs[bad].state_, sizeof hs[bad].state_);
                    std::vector<quilo_hasher *> named;
                    for (quilo_hasher &h : hs) {
                        named.push_back(&h);
                    }
                    const std::vector<const void *> data(lanes, piece.data());
                    const std::vector<size_t> lens(lanes, piece.size());
                    ASSERT_EQ(lib_->update_many(named.data(), lanes, data.data(), lens.data()), QUILO_OK);
                    for (size_t k = 0; k < lanes; ++k) {
                        if (k == bad) {
                            continue;
                        }
                        Digest got(out);
                        ASSERT_EQ(lib_->final(&hs[k], got.data()), QUILO_OK);
                        EXPECT_EQ(got, alone[k]) << "hasher " << k << " was changed by its neighbour";
                    }
                }
            }
        }
    }
}

TEST_P(LibquiloMany, EveryErrorCodeWritesNothing) {
    const Libquilo &q = *lib_;
    uint8_t msg[4] = {1, 2, 3, 4};
    quilo_hasher fresh, partial, zeros;
    ASSERT_EQ(q.init(&fresh, 512), QUILO_OK);
    ASSERT_EQ(q.init(&partial, 1024), QUILO_OK);
    ASSERT_EQ(q.update_bits(&partial, msg, 13), QUILO_OK);
    memset(&zeros, 0, sizeof zeros);

    struct Hashers {
        quilo_hasher a, b, partial, zeros;
    };
    struct Case {
        const char *what;
        std::function<int32_t(Hashers &, uint8_t *)> call;
        int32_t code;
    };
    const void *two[2] = {msg, msg};
    const void *second_null[2] = {msg, nullptr};
    const size_t lens[2] = {4, 3}, empty_second[2] = {4, 0};
    const Case cases[] = {
        {"hash_many null data", [&](Hashers &, uint8_t *d) { return q.hash_many(512, 2, nullptr, lens, d); }, QUILO_ERR_NULL},
        {"hash_many null lens", [&](Hashers &, uint8_t *d) { return q.hash_many(512, 2, two, nullptr, d); }, QUILO_ERR_NULL},
        {"hash_many null digests", [&](Hashers &, uint8_t *) { return q.hash_many(512, 2, two, lens, nullptr); }, QUILO_ERR_NULL},
        {"hash_many second message null", [&](Hashers &, uint8_t *d) { return q.hash_many(768, 2, second_null, lens, d); }, QUILO_ERR_NULL},
        {"hash_many 640", [&](Hashers &, uint8_t *d) { return q.hash_many(640, 2, two, lens, d); }, QUILO_ERR_HASHBITLEN},
        {"hash_many 640, no messages", [&](Hashers &, uint8_t *d) { return q.hash_many(640, 0, two, lens, d); }, QUILO_ERR_HASHBITLEN},
        {"update_many null hashers", [&](Hashers &, uint8_t *) { return q.update_many(nullptr, 2, two, lens); }, QUILO_ERR_NULL},
        {"update_many null data", [&](Hashers &x, uint8_t *) {
             quilo_hasher *hs[2] = {&x.a, &x.b};
             return q.update_many(hs, 2, nullptr, lens);
         }, QUILO_ERR_NULL},
        {"update_many null lens", [&](Hashers &x, uint8_t *) {
             quilo_hasher *hs[2] = {&x.a, &x.b};
             return q.update_many(hs, 2, two, nullptr);
         }, QUILO_ERR_NULL},
        {"update_many second hasher null", [&](Hashers &x, uint8_t *) {
             quilo_hasher *hs[2] = {&x.a, nullptr};
             return q.update_many(hs, 2, two, lens);
         }, QUILO_ERR_NULL},
        {"update_many second piece null", [&](Hashers &x, uint8_t *) {
             quilo_hasher *hs[2] = {&x.a, &x.b};
             return q.update_many(hs, 2, second_null, lens);
         }, QUILO_ERR_NULL},
        {"update_many second hasher never initialised", [&](Hashers &x, uint8_t *) {
             quilo_hasher *hs[2] = {&x.a, &x.zeros};
             return q.update_many(hs, 2, two, lens);
         }, QUILO_ERR_STATE},
        {"update_many second hasher ended inside a byte", [&](Hashers &x, uint8_t *) {
             quilo_hasher *hs[2] = {&x.a, &x.partial};
             return q.update_many(hs, 2, two, lens);
         }, QUILO_ERR_PARTIAL_BYTE},
        // Still fine: an empty piece for a hasher that ended inside a byte,
        // and no updates at all with null arrays.
        {"update_many empty piece after a partial byte", [&](Hashers &x, uint8_t *) {
             quilo_hasher *hs[2] = {&x.a, &x.partial};
             return q.update_many(hs, 2, second_null, empty_second);
         }, QUILO_OK},
        {"update_many no updates", [&](Hashers &, uint8_t *) { return q.update_many(nullptr, 0, nullptr, nullptr); }, QUILO_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Hashers h{fresh, fresh, partial, zeros};
        uint8_t digests[2 * QUILO_MAX_DIGEST_BYTES];
        memset(digests, 0x5A, sizeof digests);
        const Hashers before = h;
        EXPECT_EQ(c.call(h, digests), c.code);
        if (c.code == QUILO_OK) {
            // The empty piece leaves the partial hasher alone; the first piece goes to `a`.
            EXPECT_EQ(memcmp(&h.partial, &before.partial, sizeof h.partial), 0);
            continue;
        }
        EXPECT_EQ(memcmp(&h, &before, sizeof h), 0) << "an error changed a hasher";
        for (uint8_t b : digests) {
            ASSERT_EQ(b, 0x5A) << "an error wrote a digest";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LibquiloMany, ::testing::ValuesIn(libquilo_engines()), engine_test_name);

}  // namespace
