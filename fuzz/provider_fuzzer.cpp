// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Provider fuzzer: each input is one computation through OpenSSL's EVP API
// on the quilo provider, over any cutting of the message into updates, with
// a copy of the context taken along the way: QUILO-512 as a digest, or
// QUILO-HMAC over one of the three lengths with a key of any length, with
// parameter calls between the updates, valid and refused. The result must
// equal the value built from the definition over libquilo, from what the
// accepted calls set; a refused call must change nothing.
//
// Input layout, every byte optional (missing bytes read as 0):
//   byte 0   bit 0: digest (0) or MAC (1); bits 1-2: the MAC's digest
//   byte 1   key length (MAC only), then the key bytes
//   byte     number of cuts n (0 .. 15), then n pairs of bytes:
//            first: bit 7 copies the context before the piece, bits 0-6
//            the piece length; second: the MAC's parameter call before the
//            piece (see Call)
//   ...      the message
// Each piece is copied to a heap block of exactly its size, so
// AddressSanitizer catches a read one byte too far in the provider.
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "reference_hmac.h"

namespace {

OSSL_LIB_CTX *g_libctx;
EVP_MD *g_md;
EVP_MAC *g_mac;

const struct {
    const char *name;
    int32_t bits;
} kMacDigests[] = {{"QUILO-512", 512}, {"QUILO-768", 768}, {"QUILO-1024", 1024}};

[[noreturn]] void fail(const char *what, size_t len) {
    fprintf(stderr, "DISAGREEMENT: %s, %zu-byte message\n", what, len);
    abort();
}

struct Piece {
    bool copy_before;
    uint8_t call;                // the parameter call before it; 0 for none
    std::vector<uint8_t> bytes;  // its own heap block
};

// The cutting the input asks for; the last piece takes what is left.
std::vector<Piece> cut(const std::vector<uint8_t> &cuts, const quilo_test::Bytes &msg) {
    std::vector<Piece> pieces;
    size_t at = 0;
    for (size_t i = 0; i + 1 < cuts.size(); i += 2) {
        const size_t n = std::min<size_t>(cuts[i] & 0x7F, msg.size() - at);
        pieces.push_back({(cuts[i] & 0x80) != 0, cuts[i + 1], {msg.begin() + at, msg.begin() + at + n}});
        at += n;
    }
    pieces.push_back({false, 0, {msg.begin() + at, msg.end()}});
    return pieces;
}

// What the MAC must compute: the digest and key the accepted calls set, over
// the message since the last restart.
struct Expected {
    int32_t bits;
    quilo_test::Bytes key;
    quilo_test::Bytes msg;
};

// One parameter call, from its byte:
//   bits 0-2  digest: none, QUILO-512, -768, -1024, an unknown name, UTF-8
//             with NULL data, octets instead of UTF-8, or "QUILO-768"
//             without a terminator in a block of exactly its length
//   bits 3-5  key: none, the piece's bytes, UTF-8 instead of octets, NULL
//             data of 5 bytes, NULL data of none (an empty key), an octet
//             pointer with NULL data, none, none
//   bit 6     through EVP_MAC_init instead of EVP_MAC_CTX_set_params
//   bit 7     init also gets the piece's bytes as its key argument
// Applies it to `ctx` and to `want`; a refused call must change neither and
// leave an error on the queue.
void parameter_call(EVP_MAC_CTX *ctx, uint8_t call, const std::vector<uint8_t> &piece, Expected *want) {
    static const int32_t kValidBits[8] = {0, 512, 768, 1024, 0, 0, 0, 768};
    static const std::vector<char> kBareName = {'Q', 'U', 'I', 'L', 'O', '-', '7', '6', '8'};
    const unsigned digest = call & 7, key = (call >> 3) & 7;
    const bool via_init = (call & 0x40) != 0, key_argument = via_init && (call & 0x80) != 0;
    std::vector<char> bare_name = kBareName;  // its own heap block
    std::vector<OSSL_PARAM> params;
    switch (digest) {
    case 1: case 2: case 3: {
        static const char *const kNames[] = {"QUILO-512", "quilo768", "QUILO-1024"};
        params.push_back(OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST,
                                                          const_cast<char *>(kNames[digest - 1]), 0));
        break;
    }
    case 4:
        params.push_back(OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>("SHA256"), 0));
        break;
    case 5:
        params.push_back({OSSL_MAC_PARAM_DIGEST, OSSL_PARAM_UTF8_STRING, nullptr, 9, OSSL_PARAM_UNMODIFIED});
        break;
    case 6:
        params.push_back(OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_DIGEST, bare_name.data(), 9));
        break;
    case 7:
        params.push_back({OSSL_MAC_PARAM_DIGEST, OSSL_PARAM_UTF8_STRING, bare_name.data(), bare_name.size(),
                          OSSL_PARAM_UNMODIFIED});
        break;
    }
    switch (key) {
    case 1:
        params.push_back(OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_KEY, const_cast<uint8_t *>(piece.data()),
                                                           piece.size()));
        break;
    case 2:
        params.push_back(OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_KEY, const_cast<char *>("key"), 0));
        break;
    case 3:
        params.push_back({OSSL_MAC_PARAM_KEY, OSSL_PARAM_OCTET_STRING, nullptr, 5, OSSL_PARAM_UNMODIFIED});
        break;
    case 4:
        params.push_back({OSSL_MAC_PARAM_KEY, OSSL_PARAM_OCTET_STRING, nullptr, 0, OSSL_PARAM_UNMODIFIED});
        break;
    case 5:
        params.push_back({OSSL_MAC_PARAM_KEY, OSSL_PARAM_OCTET_PTR, nullptr, 0, OSSL_PARAM_UNMODIFIED});
        break;
    }
    params.push_back(OSSL_PARAM_construct_end());
    const bool refused = (digest >= 4 && digest <= 6) || key == 2 || key == 3 || key == 5;

    const uint8_t none = 0;
    const uint8_t *key_arg = key_argument ? (piece.empty() ? &none : piece.data()) : nullptr;
    ERR_clear_error();
    const int ok = via_init ? EVP_MAC_init(ctx, key_arg, piece.size(), params.data())
                            : EVP_MAC_CTX_set_params(ctx, params.data());
    if (refused) {
        if (ok != 0) {
            fail("a refused parameter call accepted", piece.size());
        }
        if (ERR_peek_last_error() == 0) {
            fail("a refused parameter call left no error", piece.size());
        }
    } else {
        if (ok != 1) {
            fail("a valid parameter call refused", piece.size());
        }
        const bool changes = kValidBits[digest] != 0 || key == 1 || key == 4 || key_argument;
        if (kValidBits[digest] != 0) {
            want->bits = kValidBits[digest];
        }
        if (key == 1) {
            want->key = piece;
        } else if (key == 4) {
            want->key.clear();
        }
        if (key_argument) {
            want->key = piece;
        }
        if (changes || via_init) {
            want->msg.clear();
        }
    }
    ERR_clear_error();
    if (EVP_MAC_CTX_get_mac_size(ctx) != static_cast<size_t>(want->bits) / 8) {
        fail("MAC size after a parameter call", piece.size());
    }
}

quilo_test::Bytes digest_through_evp(const std::vector<Piece> &pieces) {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, g_md, nullptr) != 1) {
        fail("EVP_DigestInit_ex", 0);
    }
    for (const Piece &p : pieces) {
        if (p.copy_before) {
            EVP_MD_CTX *copy = EVP_MD_CTX_new();
            if (copy == nullptr || EVP_MD_CTX_copy_ex(copy, ctx) != 1) {
                fail("EVP_MD_CTX_copy_ex", 0);
            }
            EVP_MD_CTX_free(ctx);
            ctx = copy;
        }
        if (EVP_DigestUpdate(ctx, p.bytes.data(), p.bytes.size()) != 1) {
            fail("EVP_DigestUpdate", 0);
        }
    }
    quilo_test::Bytes out(64);
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, out.data(), &len) != 1 || len != out.size()) {
        fail("EVP_DigestFinal_ex", 0);
    }
    EVP_MD_CTX_free(ctx);
    return out;
}

// The MAC through EVP, and what it must equal given the calls made.
quilo_test::Bytes mac_through_evp(const char *digest, int32_t bits, const quilo_test::Bytes &key,
                                  const std::vector<Piece> &pieces, Expected *want) {
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(g_mac);
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(digest), 0),
        OSSL_PARAM_construct_end()};
    // An empty key still needs a non-null pointer: null means the key set before.
    const uint8_t none = 0;
    if (ctx == nullptr || EVP_MAC_init(ctx, key.empty() ? &none : key.data(), key.size(), params) != 1) {
        fail("EVP_MAC_init", 0);
    }
    *want = {bits, key, {}};
    for (const Piece &p : pieces) {
        if (p.copy_before) {
            EVP_MAC_CTX *copy = EVP_MAC_CTX_dup(ctx);
            if (copy == nullptr) {
                fail("EVP_MAC_CTX_dup", 0);
            }
            EVP_MAC_CTX_free(ctx);
            ctx = copy;
        }
        if (p.call != 0) {
            parameter_call(ctx, p.call, p.bytes, want);
        }
        if (EVP_MAC_update(ctx, p.bytes.data(), p.bytes.size()) != 1) {
            fail("EVP_MAC_update", 0);
        }
        want->msg.insert(want->msg.end(), p.bytes.begin(), p.bytes.end());
    }
    const size_t size = static_cast<size_t>(want->bits) / 8;
    quilo_test::Bytes out(size);  // exactly the MAC's size
    size_t len = 0;
    if (EVP_MAC_final(ctx, out.data(), &len, out.size()) != 1 || len != size) {
        fail("EVP_MAC_final", 0);
    }
    EVP_MAC_CTX_free(ctx);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_libctx = OSSL_LIB_CTX_new();
    OSSL_PROVIDER_set_default_search_path(g_libctx, QUILO_PROVIDER_DIR);
    if (g_libctx == nullptr || OSSL_PROVIDER_load(g_libctx, "quilo") == nullptr) {
        fprintf(stderr, "cannot load the quilo provider from %s\n", QUILO_PROVIDER_DIR);
        abort();
    }
    g_md = EVP_MD_fetch(g_libctx, "QUILO-512", nullptr);
    g_mac = EVP_MAC_fetch(g_libctx, "QUILO-HMAC", nullptr);
    if (g_md == nullptr || g_mac == nullptr) {
        fprintf(stderr, "the quilo provider offers no QUILO-512 or QUILO-HMAC\n");
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
    size_t pos = 0;
    auto next = [&]() -> uint8_t { return pos < size ? input[pos++] : 0; };
    const uint8_t mode = next();
    quilo_test::Bytes key(next());
    for (uint8_t &b : key) {
        b = next();
    }
    std::vector<uint8_t> cuts(2 * (next() % 16));
    for (uint8_t &c : cuts) {
        c = next();
    }
    const quilo_test::Bytes msg(input + std::min(pos, size), input + size);
    const std::vector<Piece> pieces = cut(cuts, msg);

    if ((mode & 1) == 0) {
        if (digest_through_evp(pieces) != quilo_test::quilo_digest(512, msg)) {
            fail("QUILO-512 through EVP", msg.size());
        }
    } else {
        const auto &d = kMacDigests[((mode >> 1) & 3) % 3];
        Expected want;
        const quilo_test::Bytes got = mac_through_evp(d.name, d.bits, key, pieces, &want);
        if (got != quilo_test::reference_hmac(want.bits, want.key, want.msg)) {
            fail(d.name, msg.size());
        }
    }
    return 0;
}
