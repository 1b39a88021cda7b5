// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The sponge shared by the three engines: full blocks straight from the
// caller's buffer, one padded final block (and, in one case, an extra
// block), then the digest words.
#ifndef QUILO_BENCH_SPONGE_H
#define QUILO_BENCH_SPONGE_H

#include <string.h>

#include "nibbles.h"
#include "round.h"
#include "simd.h"
#include "tables.h"

// Clears a stack copy of message or state bytes, so no secret outlives the
// call. The empty asm claims to read the memory, so the compiler may not drop
// the stores as dead; they stay inline, a few vector stores.
QB_INLINE void wipe_bytes(void *p, size_t n) {
    memset(p, 0, n);
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

// Groups: 32-byte groups per block (the rate is 256 * Groups bits).
// Every permutation below is a copy of its own, inlined where it runs.
template <int Groups>
QB_INLINE void absorb_message(vec256 v[20], const RoundConstants &k, const uint8_t *data,
                              uint64_t databitlen) {
    constexpr uint64_t rate_bits = 256 * Groups;
    constexpr size_t rate_bytes = 32 * Groups;

    const uint64_t full_blocks = databitlen / rate_bits;
    for (uint64_t m = 0; m < full_blocks; ++m) {
        absorb_block<Groups>(v, data + m * rate_bytes);
        quilo_permute(v, k);
    }

    const uint64_t rest_bits = databitlen - full_blocks * rate_bits;
    const uint8_t *rest = data + full_blocks * rate_bytes;
    // With rate - 1 bits left, the first padding bit is the block's last
    // bit and the closing one needs a block of its own.
    const bool extra_block = rest_bits == rate_bits - 1;

    if (extra_block) {
        // The final block is read in place, as a full one, except that the
        // lowest bit of its last byte, the one bit beyond the message, is
        // set: OR-ing the last group with PAD_LAST256 does exactly that.
        absorb_block<Groups - 1>(v, rest);
        absorb_group(v, Groups - 1,
                     orv(load_bytes(rest + rate_bytes - 32), load_table(PAD_LAST256)));
    } else {
        // The bits left go through the tail buffer: the first padding bit
        // right after them, the closing one in the lowest bit of the block.
        const size_t whole_bytes = static_cast<size_t>(rest_bits / 8);
        const unsigned partial_bits = static_cast<unsigned>(rest_bits % 8);
        alignas(32) uint8_t tail[rate_bytes];
        memset(tail, 0, sizeof tail);
        if (whole_bytes != 0) {
            memcpy(tail, rest, whole_bytes);
        }
        if (partial_bits == 0) {
            tail[whole_bytes] = 0x80;
        } else {
            // Keep the message bits at the top, drop whatever follows them.
            tail[whole_bytes] = static_cast<uint8_t>(
                (rest[whole_bytes] & (0xFF << (8 - partial_bits))) | (0x80 >> partial_bits));
        }
        tail[rate_bytes - 1] |= 0x01;
        absorb_block<Groups>(v, tail);
        wipe_bytes(tail, sizeof tail);
    }
    quilo_permute(v, k);

    if (extra_block) {
        // All zero but the closing bit, which lies in the last group.
        absorb_group(v, Groups - 1, load_table(PAD_LAST256));
        quilo_permute(v, k);
    }
}

#endif  // QUILO_BENCH_SPONGE_H
