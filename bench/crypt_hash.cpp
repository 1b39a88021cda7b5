// The three engines and the library's hashing entry point.
#include "internal.h"
#include "quilo.h"
#include "sponge.h"

namespace {

// The engines stay out of line so that each appears under its own name in
// a profile or a disassembly; one call per hash costs nothing measurable.
#define QB_ENGINE __attribute__((noinline))

// Quilo-512: rate 1536 bits (six groups); digest words 0 .. 7.
QB_ENGINE void quilo512_hash(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    const RoundConstants k = load_round_constants();
    vec256 v[20];
    for (vec256 &x : v) {
        x = zero256();
    }
    absorb_message<6>(v, k, data, databitlen);
    squeeze_words<4>(v, digest);
}

// Quilo-768: rate 1024 bits (four groups); digest words 0 .. 11.
QB_ENGINE void quilo768_hash(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    const RoundConstants k = load_round_constants();
    vec256 v[20];
    for (vec256 &x : v) {
        x = zero256();
    }
    absorb_message<4>(v, k, data, databitlen);
    squeeze_words<6>(v, digest);
}

// Quilo-1024: rate 512 bits (two groups); words 0 .. 7, a permutation,
// then words 0 .. 7 again.
QB_ENGINE void quilo1024_hash(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    const RoundConstants k = load_round_constants();
    vec256 v[20];
    for (vec256 &x : v) {
        x = zero256();
    }
    absorb_message<2>(v, k, data, databitlen);
    squeeze_words<4>(v, digest);
    quilo_permute(v, k);
    squeeze_words<4>(v, digest + 64);
}

}  // namespace

int32_t bench_crypt_hash(int32_t hashbitlen, const uint8_t *data, uint64_t databitlen,
                         uint8_t *digest) {
    if (digest == nullptr) {
        return 1;
    }
    if (databitlen != 0 && data == nullptr) {
        return 1;
    }
    if (hashbitlen == 768) {
        quilo768_hash(data, databitlen, digest);
        return 0;
    }
    if (hashbitlen == 1024) {
        quilo1024_hash(data, databitlen, digest);
        return 0;
    }
    if (hashbitlen == 512) {
        quilo512_hash(data, databitlen, digest);
        return 0;
    }
    return 2;
}

extern "C" QUILO_API int32_t CryptHash(int32_t hashbitlen, const uint8_t *data,
                                       uint64_t databitlen, uint8_t *digest) {
    return bench_crypt_hash(hashbitlen, data, databitlen, digest);
}
