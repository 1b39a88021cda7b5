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

    // The final block: the bits left, the first padding bit right after
    // them, and the closing padding bit in the lowest bit of the last byte.
    const uint64_t rest_bits = databitlen - full_blocks * rate_bits;
    const size_t whole_bytes = static_cast<size_t>(rest_bits / 8);
    const unsigned partial_bits = static_cast<unsigned>(rest_bits % 8);
    alignas(32) uint8_t tail[rate_bytes];
    memset(tail, 0, sizeof tail);
    if (whole_bytes != 0) {
        memcpy(tail, data + full_blocks * rate_bytes, whole_bytes);
    }
    if (partial_bits == 0) {
        tail[whole_bytes] = 0x80;
    } else {
        // Keep the message bits at the top, drop whatever follows them.
        const uint8_t last = data[full_blocks * rate_bytes + whole_bytes];
        tail[whole_bytes] = static_cast<uint8_t>((last & (0xFF << (8 - partial_bits))) |
                                                 (0x80 >> partial_bits));
    }
    // With rate - 1 bits left, the first padding bit is already the block's
    // last bit; the closing one needs a block of its own.
    const bool extra_block = rest_bits == rate_bits - 1;
    if (!extra_block) {
        tail[rate_bytes - 1] |= 0x01;
    }
    absorb_block<Groups>(v, tail);
    quilo_permute(v, k);

    if (extra_block) {
        // All zero but the closing bit, which lies in the last group.
        absorb_block<1>(v + 2 * (Groups - 1), PAD_LAST256);
        quilo_permute(v, k);
    }
}

#endif  // QUILO_BENCH_SPONGE_H
