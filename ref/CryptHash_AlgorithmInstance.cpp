// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The Quilo sponge over bit strings, and the reference library's entry point.
//
// The message is copied bit by bit into a zeroed, padded copy (the message,
// a 1 bit, zeros, a final 1 bit, up to a multiple of the rate); each block is
// XORed into the front of the state, followed by one permutation; the digest
// is read from the front of the state, most significant byte first.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "quilo.h"
#include "quilo_ref_internal.h"

static_assert(sizeof(size_t) == sizeof(uint64_t), "the padded length is used as a size");

namespace {

uint64_t load_be64(const uint8_t *p) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) {
        w = (w << 8) | p[i];
    }
    return w;
}

void store_be64(uint8_t *p, uint64_t w) {
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<uint8_t>(w);
        w >>= 8;
    }
}

bool get_bit(const uint8_t *bytes, uint64_t i) {
    return (bytes[i >> 3] >> (7 - (i & 7))) & 1;
}

void set_bit(uint8_t *bytes, uint64_t i) {
    bytes[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
}

}  // namespace

int32_t quilo_hash_bits(const uint8_t *data, uint64_t databitlen,
                        int32_t hashbitlen, uint8_t *digest) {
    uint64_t state[QUILO_STATE_WORDS] = {0};

    if (hashbitlen != 512 && hashbitlen != 768 && hashbitlen != 1024) {
        return -2;
    }
    const uint64_t rate = 2560 - 2 * static_cast<uint64_t>(hashbitlen);

    // The padded length is at most databitlen + rate + 1 bits. Near 2^64 that
    // sum wraps to a small number, and copying databitlen bits into a buffer
    // of that size would overrun it: such a message has no padded copy.
    if (databitlen > UINT64_MAX - rate - 1) {
        return -3;
    }
    const uint64_t padded = (databitlen + 2) + (rate - (databitlen + 2) % rate) % rate;
    uint8_t *buf = static_cast<uint8_t *>(calloc(static_cast<size_t>(padded / 8), 1));
    if (buf == nullptr) {
        return -3;
    }

    for (uint64_t i = 0; i < databitlen; ++i) {
        if (get_bit(data, i)) {
            set_bit(buf, i);
        }
    }
    set_bit(buf, databitlen);
    set_bit(buf, padded - 1);

    const uint64_t rate_words = rate / 64;
    for (uint64_t block = 0; block < padded / rate; ++block) {
        const uint8_t *in = buf + block * (rate / 8);
        for (uint64_t q = 0; q < rate_words; ++q) {
            state[q] ^= load_be64(in + 8 * q);
        }
        quilo_p40(state);
    }
    // The padded copy holds the whole message: clear it before it goes back
    // to the allocator, with a write the compiler may not drop.
    explicit_bzero(buf, static_cast<size_t>(padded / 8));
    free(buf);

    // Quilo-1024's digest is longer than its rate: squeeze twice.
    uint64_t remaining = static_cast<uint64_t>(hashbitlen) / 64;
    uint8_t *out = digest;
    for (;;) {
        const uint64_t take = remaining < rate_words ? remaining : rate_words;
        for (uint64_t q = 0; q < take; ++q) {
            store_be64(out + 8 * q, state[q]);
        }
        out += 8 * take;
        remaining -= take;
        if (remaining == 0) {
            explicit_bzero(state, sizeof state);
            return 0;
        }
        quilo_p40(state);
    }
}

extern "C" QUILO_API int32_t CryptHash(int32_t hashbitlen, const uint8_t *data,
                                       uint64_t databitlen, uint8_t *digest) {
    if (digest == nullptr) {
        return -1;
    }
    if (databitlen != 0 && data == nullptr) {
        return -1;
    }
    return quilo_hash_bits(data, databitlen, hashbitlen, digest);
}
