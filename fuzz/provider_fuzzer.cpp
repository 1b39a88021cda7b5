// Provider fuzzer: each input is one computation through OpenSSL's EVP API
// on the quilo provider, over any cutting of the message into updates, with
// a copy of the context taken along the way: QUILO-512 as a digest, or
// QUILO-HMAC over one of the three lengths with a key of any length. The
// result must equal the value built from the definition over libquilo.
//
// Input layout, every byte optional (missing bytes read as 0):
//   byte 0   bit 0: digest (0) or MAC (1); bits 1-2: the MAC's digest
//   byte 1   key length (MAC only), then the key bytes
//   byte     number of cuts n (0 .. 15), then n bytes: bit 7 copies the
//            context before the piece, bits 0-6 the piece length
//   ...      the message
// Each piece is copied to a heap block of exactly its size, so
// AddressSanitizer catches a read one byte too far in the provider.
#include <openssl/core_names.h>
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
    std::vector<uint8_t> bytes;  // its own heap block
};

// The cutting the input asks for; the last piece takes what is left.
std::vector<Piece> cut(const std::vector<uint8_t> &cuts, const quilo_test::Bytes &msg) {
    std::vector<Piece> pieces;
    size_t at = 0;
    for (const uint8_t c : cuts) {
        const size_t n = std::min<size_t>(c & 0x7F, msg.size() - at);
        pieces.push_back({(c & 0x80) != 0, {msg.begin() + at, msg.begin() + at + n}});
        at += n;
    }
    pieces.push_back({false, {msg.begin() + at, msg.end()}});
    return pieces;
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

quilo_test::Bytes mac_through_evp(const char *digest, size_t size, const quilo_test::Bytes &key,
                                  const std::vector<Piece> &pieces) {
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(g_mac);
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(digest), 0),
        OSSL_PARAM_construct_end()};
    // An empty key still needs a non-null pointer: null means the key set before.
    const uint8_t none = 0;
    if (ctx == nullptr || EVP_MAC_init(ctx, key.empty() ? &none : key.data(), key.size(), params) != 1) {
        fail("EVP_MAC_init", 0);
    }
    for (const Piece &p : pieces) {
        if (p.copy_before) {
            EVP_MAC_CTX *copy = EVP_MAC_CTX_dup(ctx);
            if (copy == nullptr) {
                fail("EVP_MAC_CTX_dup", 0);
            }
            EVP_MAC_CTX_free(ctx);
            ctx = copy;
        }
        if (EVP_MAC_update(ctx, p.bytes.data(), p.bytes.size()) != 1) {
            fail("EVP_MAC_update", 0);
        }
    }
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
    std::vector<uint8_t> cuts(next() % 16);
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
        if (mac_through_evp(d.name, static_cast<size_t>(d.bits) / 8, key, pieces) !=
            quilo_test::reference_hmac(d.bits, key, msg)) {
            fail(d.name, msg.size());
        }
    }
    return 0;
}
