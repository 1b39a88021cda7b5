// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The neon engine: Advanced SIMD, which every AArch64 processor has. The
// form of the state and the round are in neon_round.h; this file gives the
// S-layer and the linear layer with the base instruction set.
#include "neon_round.h"
#include "portable_round.h"

namespace {

using quilo::neon::Word;

struct BaseLayer {
    // Its network leaves GCC room for the words PI leaves in place too
    // (read by GCC's schedule only).
    [[maybe_unused]] static constexpr bool kCarryUnmoved = true;

    // Every index byte is below 16, so TBL never zeroes a byte.
    static QN_INLINE Word s_layer(Word x, Word sbox) { return vqtbl1q_u8(sbox, x); }

    // The ten new words of one position: the portable engine's 25-XOR
    // network, here on registers.
    static QN_INLINE void linear_layer(const Word r[10], Word out[10]) {
        for (int j = 0; j < 10; ++j) {
            out[j] = r[j];
        }
        quilo::portable::linear_layer(out);
    }
};

}  // namespace

namespace quilo {
const Engine engine_neon = neon::Entry<BaseLayer>::engine("neon");
}  // namespace quilo
