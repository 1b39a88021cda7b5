// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Absorb, padding and squeeze. Full blocks are expanded straight from the
// caller's buffer; only the last, incomplete block is copied into a small
// stack buffer, where it is padded.
#include "sponge.h"

#include <string.h>

#include "nibble_form.h"
#include "round.h"

namespace {

// Clears a stack copy of message or state bytes, so no secret outlives the
// call. The empty asm claims to read the memory, so the compiler may not drop
// the stores as dead; they stay inline, a few vector stores.
QL_INLINE void wipe(void *p, size_t n) {
    memset(p, 0, n);
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

// One digest length: R block bytes, `out` state vectors read per squeeze,
// and Quilo-1024's second squeeze after one more permutation.
template <int R, int out, bool squeeze_twice>
QL_INLINE void sponge(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    constexpr uint64_t rate = 8 * R;
    constexpr int groups = R / 32;

    const ql::Constants c = ql::load_constants();
    ql::State s;
    ql::clear(s);

    const uint64_t full = databitlen / rate;
    for (uint64_t m = 0; m < full; ++m, data += R) {
        ql::absorb<groups>(s, data, c.nibbles);
        ql_p40(s, c);
    }

    const uint64_t t = databitlen % rate;  // bits of the last block
    const size_t tb = (t + 7) / 8, q = t / 8;
    const unsigned partial = t % 8;
    alignas(32) uint8_t tail[R];
    memset(tail, 0, R);
    if (tb > 0) {
        memcpy(tail, data, tb);  // never a byte past the message
    }
    if (partial == 0) {
        tail[q] |= 0x80;
    } else {
        // Keep the message bits at the top of the byte, clear whatever the
        // caller left below them, and put the 1 bit right after them.
        tail[q] = static_cast<uint8_t>((tail[q] & (0xFF << (8 - partial))) | (1u << (7 - partial)));
    }
    if (t != rate - 1) {
        tail[R - 1] |= 0x01;
        ql::absorb<groups>(s, tail, c.nibbles);
        ql_p40(s, c);
    } else {
        // The first padding bit filled the block: the last one needs a block
        // of its own.
        ql::absorb<groups>(s, tail, c.nibbles);
        ql_p40(s, c);
        memset(tail, 0, R);
        tail[R - 1] = 0x01;
        ql::absorb<groups>(s, tail, c.nibbles);
        ql_p40(s, c);
    }

    for (int v = 0; v < out; ++v) {
        ql::pack16(s.v[v], digest + 16 * v);
    }
    if (squeeze_twice) {
        ql_p40(s, c);
        for (int v = 0; v < out; ++v) {
            ql::pack16(s.v[v], digest + 16 * (out + v));
        }
    }
    wipe(tail, sizeof tail);
}

}  // namespace

__attribute__((noinline)) void ql_wipe_stack(void) {
    // The sponge frames take about 1.1 KiB (the tail buffer and the vectors
    // that do not fit in registers); twice that leaves room for other
    // compilers' choices.
    alignas(32) uint8_t frame[2048];
    wipe(frame, sizeof frame);
}

void ql_hash512_fast(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    sponge<192, 4, false>(data, databitlen, digest);
}

void ql_hash768_fast(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    sponge<128, 6, false>(data, databitlen, digest);
}

void ql_hash1024(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    sponge<64, 4, true>(data, databitlen, digest);
}
