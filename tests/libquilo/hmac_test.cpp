// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// QUILO-HMAC in libquilo, on every engine: the provider's recorded answers,
// HMAC from its definition over quilo_hash for keys around the block and
// messages in pieces, contexts anywhere and copied, and the refusals.
#include <gtest/gtest.h>
#include <string.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "guarded.h"
#include "libquilo_host.h"
#include "libraries.h"
#include "pattern.h"
#include "reference_hmac.h"

using namespace quilo_test;

namespace {

using Bytes = std::vector<uint8_t>;
using LibquiloHmac = LibquiloEngineTest;

// Tests libquilo's C HMAC on each engine through a freshly loaded Libquilo. one_call and streamed
// drive quilo_hmac and its init/update/final, while definition builds the expected MAC from the
// library's plain quilo_hash alone, so any difference lies in the HMAC layer. read_answers parses
// the recorded Bits/Key/Msg/Mac file. block_of gives the block length B that keys and messages are
// placed around: 512 bits give (2560 - 1024) / 8 = 192 bytes, 768 give 128 and 1024 give 64.
// Contexts are also copied byte-wise to odd addresses, checked to read zero after final, and
// checked to be untouched by every refused call.
size_t block_of(int32_t bits) { return static_cast<size_t>(2560 - 2 * bits) / 8; }

// Takes two hex digits per byte. Halving the length drops an odd trailing digit, and a non-hex
// pair makes std::stoul throw.
Bytes from_hex(const std::string &hex) {
    Bytes out(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    }
    return out;
}

// HMAC written out from its definition, over the loaded library's one-call
// hash and nothing else.
Bytes definition(Libquilo &lib, int32_t bits, const Bytes &key, const Bytes &msg) {
    // hmac_from_definition reaches the hash only through this callback, so the expected MAC rests
    // on quilo_hash alone; each digest is checked to succeed.
    auto digest = [&](const Bytes &m) {
        Bytes d(static_cast<size_t>(bits) / 8);
        EXPECT_EQ(lib.hash(bits, m.data(), m.size(), d.data()), QUILO_OK);
        return d;
    };
    return hmac_from_definition(bits, key, msg, digest);
}

Bytes one_call(Libquilo &lib, int32_t bits, const Bytes &key, const Bytes &msg) {
    Bytes mac(static_cast<size_t>(bits) / 8);
    EXPECT_EQ(lib.hmac(bits, key.data(), key.size(), msg.data(), msg.size(), mac.data()), QUILO_OK);
    return mac;
}

// The message in pieces of `piece` bytes (the last one shorter).
Bytes streamed(Libquilo &lib, int32_t bits, const Bytes &key, const Bytes &msg, size_t piece) {
    struct quilo_hmac ctx;
    Bytes mac(static_cast<size_t>(bits) / 8);
    EXPECT_EQ(lib.hmac_init(&ctx, bits, key.data(), key.size()), QUILO_OK);
    // An empty message makes no update call, so the context goes straight from init to final. For
    // example, 12 bytes in pieces of 5 are fed as 5, 5 and 2.
    for (size_t at = 0; at < msg.size(); at += piece) {
        EXPECT_EQ(lib.hmac_update(&ctx, msg.data() + at, std::min(piece, msg.size() - at)), QUILO_OK);
    }
    EXPECT_EQ(lib.hmac_final(&ctx, mac.data()), QUILO_OK);
    return mac;
}

struct Answer {
    int32_t bits;
    Bytes key, msg, mac;
};

// Reads 'Name = value' lines from QUILO_HMAC_ANSWERS and skips blanks, '#' comments and lines
// without ' ='. A Bits line starts a new answer with an empty key, message and MAC. A Mac line
// completes that answer and appends a copy, so each Key or Msg belongs to the last Bits above it,
// and a Bits with no Mac after it is dropped.
std::vector<Answer> read_answers() {
    std::ifstream in(QUILO_HMAC_ANSWERS);
    std::vector<Answer> answers;
    Answer a;
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find(" =");
        if (line.empty() || line[0] == '#' || eq == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, eq);
        // The value starts after ' = '. A line ending right after ' =' yields an empty value,
        // which from_hex turns into zero bytes.
        const std::string value = eq + 3 <= line.size() ? line.substr(eq + 3) : "";
        if (name == "Bits") {
            a = Answer{std::stoi(value), {}, {}, {}};
        } else if (name == "Key") {
            a.key = from_hex(value);
        } else if (name == "Msg") {
            a.msg = from_hex(value);
        } else if (name == "Mac") {
            a.mac = from_hex(value);
            answers.push_back(a);
        }
    }
    return answers;
}

TEST_P(LibquiloHmac, GivesTheProvidersRecordedAnswers) {
    const std::vector<Answer> answers = read_answers();
    // Exactly 54 answers are required, so a missing or truncated file fails here instead of
    // passing with nothing checked.
    ASSERT_EQ(answers.size(), 54u) << QUILO_HMAC_ANSWERS;
    for (const Answer &a : answers) {
        SCOPED_TRACE(std::to_string(a.bits) + ", " + std::to_string(a.key.size()) + "-byte key, " +
                     std::to_string(a.msg.size()) + "-byte message");
        EXPECT_EQ(one_call(*lib_, a.bits, a.key, a.msg), a.mac);
        // Pieces of 5 bytes divide none of the block lengths 192, 128 or 64, so each recorded
        // answer is also checked across uneven splits.
        EXPECT_EQ(streamed(*lib_, a.bits, a.key, a.msg, 5), a.mac);
    }
}

// Keys of 0, 1, B-1, B, B+1 and 300 bytes; messages around the block, in
// one call and in pieces that straddle the block in different places.
TEST_P(LibquiloHmac, EqualsTheDefinitionForEveryKeyAroundTheBlock) {
    // For 512 bits B is 192, so keys are 0, 1, 191, 192, 193 and 300 bytes and messages are 0,
    // 191, 192 and 593 bytes.
    for (const Variant &v : kVariants) {
        const size_t block = block_of(v.hashbitlen);
        for (const size_t key_len : {size_t{0}, size_t{1}, block - 1, block, block + 1, size_t{300}}) {
            // Key seeds run from 1 to 301 and message seeds from 1000 up, so a key and a message
            // never share a seed.
            const Bytes key = make_bytes(key_len, Fill::Random, key_len + 1);
            for (const size_t msg_len : {size_t{0}, block - 1, block, 3 * block + 17}) {
                SCOPED_TRACE(std::to_string(v.hashbitlen) + ", " + std::to_string(key_len) + "-byte key, " +
                             std::to_string(msg_len) + "-byte message");
                const Bytes msg = make_bytes(msg_len, Fill::Random, msg_len + 1000);
                const Bytes want = definition(*lib_, v.hashbitlen, key, msg);
                EXPECT_EQ(one_call(*lib_, v.hashbitlen, key, msg), want);
                // Pieces of 1, 7 and B + 1 bytes cross block boundaries at different offsets; each
                // piece of B + 1 overruns a block by one byte.
                for (const size_t piece : {size_t{1}, size_t{7}, block + 1}) {
                    EXPECT_EQ(streamed(*lib_, v.hashbitlen, key, msg, piece), want) << piece << "-byte pieces";
                }
            }
        }
    }
}

// A keyed context is plain bytes: copied with memcpy to an odd address, each
// copy MACs its own message, and the original still MACs a third.
TEST_P(LibquiloHmac, KeyedContextCopiedToAnyAddressGoesOnIndependently) {
    for (const Variant &v : kVariants) {
        const size_t out = static_cast<size_t>(v.hashbitlen) / 8;
        const Bytes key = make_bytes(33, Fill::Random, 9), m1 = make_bytes(250, Fill::Random, 10),
                    m2 = make_bytes(3, Fill::Random, 11);
        // The 64 spare bytes leave room to place the context at offset 3, and the copy below at
        // offset 37.
        std::vector<uint8_t> slab(sizeof(struct quilo_hmac) + 64);
        auto *keyed = reinterpret_cast<struct quilo_hmac *>(slab.data() + 3);
        ASSERT_EQ(lib_->hmac_init(keyed, v.hashbitlen, key.data(), key.size()), QUILO_OK);
        // The first 100 bytes of m1 go in before copying, so the copy starts from a half-fed
        // message.
        ASSERT_EQ(lib_->hmac_update(keyed, m1.data(), 100), QUILO_OK);
        std::vector<uint8_t> other(sizeof(struct quilo_hmac) + 64);
        auto *copy = reinterpret_cast<struct quilo_hmac *>(other.data() + 37);
        // A raw memcpy, with no library call, must be enough to duplicate the keyed state.
        memcpy(copy, keyed, sizeof(struct quilo_hmac));

        Bytes a(out), b(out);
        ASSERT_EQ(lib_->hmac_update(copy, m1.data() + 100, m1.size() - 100), QUILO_OK);
        ASSERT_EQ(lib_->hmac_final(copy, a.data()), QUILO_OK);
        ASSERT_EQ(lib_->hmac_update(keyed, m2.data(), m2.size()), QUILO_OK);
        ASSERT_EQ(lib_->hmac_final(keyed, b.data()), QUILO_OK);
        EXPECT_EQ(a, one_call(*lib_, v.hashbitlen, key, m1));
        // keyed MACs its own 100-byte prefix of m1 followed by m2, unaffected by what the copy was
        // fed.
        Bytes prefix_m2(m1.begin(), m1.begin() + 100);
        prefix_m2.insert(prefix_m2.end(), m2.begin(), m2.end());
        EXPECT_EQ(b, one_call(*lib_, v.hashbitlen, key, prefix_m2));
    }
}

// Final writes exactly the MAC (right against a guard page), wipes the
// whole context, and leaves it refusing further use until it is keyed again.
TEST_P(LibquiloHmac, FinalWritesTheMacWipesTheContextAndEndsIt) {
    for (const Variant &v : kVariants) {
        const size_t out = static_cast<size_t>(v.hashbitlen) / 8;
        // The 500-byte key is longer than every block, so init must first shorten it as the HMAC
        // definition requires.
        const Bytes key = make_bytes(500, Fill::Random, 4);
        struct quilo_hmac ctx;
        ASSERT_EQ(lib_->hmac_init(&ctx, v.hashbitlen, key.data(), key.size()), QUILO_OK);
        ASSERT_EQ(lib_->hmac_update(&ctx, "abc", 3), QUILO_OK);
        GuardedBuffer mac(out);
        ASSERT_EQ(lib_->hmac_final(&ctx, mac.data()), QUILO_OK);
        EXPECT_EQ(Bytes(mac.data(), mac.data() + out), one_call(*lib_, v.hashbitlen, key, {'a', 'b', 'c'}));
        // Every byte of the context, key material included, must read zero after final.
        EXPECT_EQ(Bytes(reinterpret_cast<uint8_t *>(&ctx), reinterpret_cast<uint8_t *>(&ctx) + sizeof ctx),
                  Bytes(sizeof ctx, 0));
        EXPECT_EQ(lib_->hmac_update(&ctx, "d", 1), QUILO_ERR_STATE);
        EXPECT_EQ(lib_->hmac_final(&ctx, mac.data()), QUILO_ERR_STATE);
        // A NULL key of length 0 is accepted and re-keys the wiped context, whose MAC of the empty
        // message must then equal one_call's.
        ASSERT_EQ(lib_->hmac_init(&ctx, v.hashbitlen, nullptr, 0), QUILO_OK);
        ASSERT_EQ(lib_->hmac_final(&ctx, mac.data()), QUILO_OK);
        EXPECT_EQ(Bytes(mac.data(), mac.data() + out), one_call(*lib_, v.hashbitlen, {}, {}));
    }
}

// Every refusal returns its code and changes neither the context nor the
// MAC buffer: the call is made on a keyed context with a half-fed message,
// and the MAC of that context afterwards is still the right one.
TEST_P(LibquiloHmac, RefusedCallsChangeNothingAndWriteNothing) {
    const Bytes key = make_bytes(20, Fill::Random, 5);
    const Bytes half = {'a', 'b'};
    struct quilo_hmac keyed;
    ASSERT_EQ(lib_->hmac_init(&keyed, 512, key.data(), key.size()), QUILO_OK);
    ASSERT_EQ(lib_->hmac_update(&keyed, half.data(), half.size()), QUILO_OK);
    // The library must notice that the outer hasher no longer matches the inner one and refuse
    // this context with QUILO_ERR_STATE.
    struct quilo_hmac damaged = keyed;
    damaged.outer_.hashbitlen_ = 768;  // two hashers of different lengths
    struct quilo_hmac zeros;
    memset(&zeros, 0, sizeof zeros);
    const uint8_t canary = 0xA5;

    struct Case {
        const char *what;
        int32_t want;
        std::function<int32_t(struct quilo_hmac *, uint8_t *)> call;
    };
    // Each case is handed a fresh copy of keyed and a 64-byte MAC buffer; a case may ignore either
    // and aim at NULL, zeros or damaged instead.
    const Case cases[] = {
        {"init, NULL context", QUILO_ERR_NULL,
         [&](struct quilo_hmac *, uint8_t *) { return lib_->hmac_init(nullptr, 512, key.data(), key.size()); }},
        {"init, NULL key of 1 byte", QUILO_ERR_NULL,
         [&](struct quilo_hmac *c, uint8_t *) { return lib_->hmac_init(c, 512, nullptr, 1); }},
        {"init, 256 bits", QUILO_ERR_HASHBITLEN,
         [&](struct quilo_hmac *c, uint8_t *) { return lib_->hmac_init(c, 256, key.data(), key.size()); }},
        {"update, NULL context", QUILO_ERR_NULL,
         [&](struct quilo_hmac *, uint8_t *) { return lib_->hmac_update(nullptr, "c", 1); }},
        {"update, NULL data of 1 byte", QUILO_ERR_NULL,
         [&](struct quilo_hmac *c, uint8_t *) { return lib_->hmac_update(c, nullptr, 1); }},
        {"update, a zeroed context", QUILO_ERR_STATE,
         [&](struct quilo_hmac *, uint8_t *) { return lib_->hmac_update(&zeros, "c", 1); }},
        {"update, a damaged context", QUILO_ERR_STATE,
         [&](struct quilo_hmac *, uint8_t *) { return lib_->hmac_update(&damaged, "c", 1); }},
        {"final, NULL MAC", QUILO_ERR_NULL,
         [&](struct quilo_hmac *c, uint8_t *) { return lib_->hmac_final(c, nullptr); }},
        {"final, NULL context", QUILO_ERR_NULL,
         [&](struct quilo_hmac *, uint8_t *m) { return lib_->hmac_final(nullptr, m); }},
        {"final, a damaged context", QUILO_ERR_STATE,
         [&](struct quilo_hmac *, uint8_t *m) { return lib_->hmac_final(&damaged, m); }},
        {"one call, NULL MAC", QUILO_ERR_NULL,
         [&](struct quilo_hmac *, uint8_t *) { return lib_->hmac(512, "k", 1, "m", 1, nullptr); }},
        {"one call, NULL key of 1 byte", QUILO_ERR_NULL,
         [&](struct quilo_hmac *, uint8_t *m) { return lib_->hmac(512, nullptr, 1, "m", 1, m); }},
        {"one call, NULL data of 1 byte", QUILO_ERR_NULL,
         [&](struct quilo_hmac *, uint8_t *m) { return lib_->hmac(512, "k", 1, nullptr, 1, m); }},
        {"one call, 0 bits", QUILO_ERR_HASHBITLEN,
         [&](struct quilo_hmac *, uint8_t *m) { return lib_->hmac(0, "k", 1, "m", 1, m); }},
    };
    // This is the MAC that the half-fed keyed context must still give after each refusal: key over
    // "ab".
    Bytes want = one_call(*lib_, 512, key, half);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh copy, so a refusal that changed its context cannot spoil the next
        // case.
        struct quilo_hmac ctx = keyed;
        const struct quilo_hmac before_damaged = damaged;
        Bytes mac(64, canary);
        // Every case must then leave the canary-filled buffer, its context and damaged
        // byte-identical to before, and its context must still finish to want.
        EXPECT_EQ(c.call(&ctx, mac.data()), c.want);
        EXPECT_EQ(mac, Bytes(64, canary));
        EXPECT_EQ(memcmp(&ctx, &keyed, sizeof ctx), 0);
        EXPECT_EQ(memcmp(&damaged, &before_damaged, sizeof damaged), 0);
        // Finishing proves the refused call left a usable context, not merely equal bytes; mac is
        // made anew on each pass, so overwriting it here does no harm.
        ASSERT_EQ(lib_->hmac_final(&ctx, mac.data()), QUILO_OK);
        EXPECT_EQ(mac, want);
    }
    // Empty keys and messages may come as NULL.
    Bytes mac(64);
    // The check is against definition rather than one_call, so the NULL path is compared with a
    // MAC built without the HMAC code.
    ASSERT_EQ(lib_->hmac(512, nullptr, 0, nullptr, 0, mac.data()), QUILO_OK);
    EXPECT_EQ(mac, definition(*lib_, 512, {}, {}));
}

// Runs every test once for each engine that libquilo_engines lists; engine_test_name gives each a
// gtest-legal name.
INSTANTIATE_TEST_SUITE_P(Engines, LibquiloHmac, ::testing::ValuesIn(libquilo_engines()), engine_test_name);

}  // namespace
