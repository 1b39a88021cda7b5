// The neon engine: Advanced SIMD, which every AArch64 processor has. The
// form of the state and the round are in neon_round.h; this file gives the
// S-layer and the linear layer with the base instruction set.
#include "neon_round.h"

namespace {

using quilo::neon::Word;

struct BaseLayer {
    // Every index byte is below 16, so TBL never zeroes a byte.
    static QN_INLINE Word s_layer(Word x, Word sbox) { return vqtbl1q_u8(sbox, x); }

    // The ten new words of one position: 25 XORs through shared partial
    // sums instead of 45 (the fast library's network).
    static QN_INLINE void linear_layer(const Word r[10], Word out[10]) {
        // Pair sums A(i) = r(i) ^ r(i+5).
        const Word a0 = veorq_u8(r[0], r[5]), a1 = veorq_u8(r[1], r[6]), a2 = veorq_u8(r[2], r[7]),
                   a3 = veorq_u8(r[3], r[8]), a4 = veorq_u8(r[4], r[9]);
        // Triple sums B(i) = r(i) ^ A(i+1).
        const Word b0 = veorq_u8(r[0], a1), b1 = veorq_u8(r[1], a2), b2 = veorq_u8(r[2], a3),
                   b3 = veorq_u8(r[3], a4), b4 = veorq_u8(r[4], a0);
        // Five-row sums C(i) = B(i) ^ A(i+3).
        const Word c0 = veorq_u8(b0, a3), c1 = veorq_u8(b1, a4), c2 = veorq_u8(b2, a0),
                   c3 = veorq_u8(b3, a1), c4 = veorq_u8(b4, a2);
        // The new rows of six terms, then those of five from them.
        out[5] = veorq_u8(b4, c1);
        out[6] = veorq_u8(b2, c4);
        out[7] = veorq_u8(b1, c3);
        out[8] = veorq_u8(b0, c2);
        out[9] = veorq_u8(b3, c0);
        out[0] = veorq_u8(c1, out[9]);
        out[1] = veorq_u8(c3, out[8]);
        out[2] = veorq_u8(c4, out[7]);
        out[3] = veorq_u8(c0, out[6]);
        out[4] = veorq_u8(c2, out[5]);
    }
};

}  // namespace

namespace quilo {
const Engine engine_neon = neon::Entry<BaseLayer>::engine("neon");
}  // namespace quilo
