// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The three engines and the library's hashing entry point.
#include "internal.h"
#include "quilo.h"
#include "sponge.h"

namespace {

// One engine: Groups 32-byte groups per block (the rate is 256 * Groups
// bits), Words state vectors of digest per squeeze, and Quilo-1024's second
// squeeze after one more permutation.
template <int Groups, int Words, bool SqueezeTwice>
QB_INLINE void run_engine(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    const RoundConstants k = load_round_constants();
    vec256 v[20];
    for (vec256 &x : v) {
        x = zero256();
    }
    absorb_message<Groups>(v, k, data, databitlen);
    squeeze_words<Words>(v, digest);
    if (SqueezeTwice) {
        quilo_permute(v, k);
        squeeze_words<Words>(v, digest + 16 * Words);
    }
}

// The engines stay out of line so that each appears under its own name in
// a profile or a disassembly; one call per hash costs nothing measurable.
#define QB_ENGINE __attribute__((noinline))

// Quilo-512: rate 1536 bits (six groups); digest words 0 .. 7.
QB_ENGINE void quilo512_hash(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    run_engine<6, 4, false>(data, databitlen, digest);
}

// Quilo-768: rate 1024 bits (four groups); digest words 0 .. 11.
QB_ENGINE void quilo768_hash(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    run_engine<4, 6, false>(data, databitlen, digest);
}

// Quilo-1024: rate 512 bits (two groups); words 0 .. 7, a permutation,
// then words 0 .. 7 again.
QB_ENGINE void quilo1024_hash(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    run_engine<2, 4, true>(data, databitlen, digest);
}

// Clears the stack the engines used. Their state vectors live in registers
// and in spill slots of the compiler's choosing, which no wipe of a variable
// reaches; a call made right after an engine returns, from the same caller,
// runs on the same stack, and this one zeroes more of it than an engine's
// frame takes (about 1.2 KiB).
QB_ENGINE void wipe_engine_stack() {
    alignas(32) uint8_t frame[2048];
    wipe_bytes(frame, sizeof frame);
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
    } else if (hashbitlen == 1024) {
        quilo1024_hash(data, databitlen, digest);
    } else if (hashbitlen == 512) {
        quilo512_hash(data, databitlen, digest);
    } else {
        return 2;
    }
    wipe_engine_stack();
    return 0;
}

extern "C" QUILO_API int32_t CryptHash(int32_t hashbitlen, const uint8_t *data,
                                       uint64_t databitlen, uint8_t *digest) {
    return bench_crypt_hash(hashbitlen, data, databitlen, digest);
}
