// The neon-sha3 engine: the neon engine's round with the linear layer in
// three-input XORs (EOR3, of the SHA3 extension). Only this file is built
// with +sha3.
#include "neon_round.h"

namespace {

using quilo::neon::Word;

struct Sha3Layer {
    static QN_INLINE Word s_layer(Word x, Word sbox) { return vqtbl1q_u8(sbox, x); }

    static QN_INLINE Word xor3(Word a, Word b, Word c) { return veor3q_u8(a, b, c); }

    // Every new row is the XOR of five or six old rows; eight shared sums
    // (sABC is rows A ^ B ^ C) and one more three-input XOR per row give all
    // ten in 18 operations, two deep (the avx512 engine's network).
    static QN_INLINE void linear_layer(const Word r[10], Word out[10]) {
        const Word s26 = veorq_u8(r[2], r[6]);
        const Word s45 = veorq_u8(r[4], r[5]);
        const Word s48 = veorq_u8(r[4], r[8]);
        const Word s069 = xor3(r[0], r[6], r[9]);
        const Word s078 = xor3(r[0], r[7], r[8]);
        const Word s157 = xor3(r[1], r[5], r[7]);
        const Word s378 = xor3(r[3], r[7], r[8]);
        const Word s489 = xor3(r[4], r[8], r[9]);
        out[0] = veorq_u8(s26, s078);     // 0 2 6 7 8
        out[1] = xor3(r[2], r[5], s489);  // 2 4 5 8 9
        out[2] = xor3(r[3], r[5], s069);  // 0 3 5 6 9
        out[3] = xor3(r[4], r[6], s157);  // 1 4 5 6 7
        out[4] = xor3(r[1], r[9], s378);  // 1 3 7 8 9
        out[5] = xor3(s26, s069, s157);   // 0 1 2 5 7 9
        out[6] = xor3(r[0], s45, s378);   // 0 3 4 5 7 8
        out[7] = xor3(s26, s489, s378);   // 2 3 4 6 7 9
        out[8] = xor3(s26, s157, s378);   // 1 2 3 5 6 8
        out[9] = xor3(r[1], s48, s069);   // 0 1 4 6 8 9
    }
};

}  // namespace

namespace quilo {
const Engine engine_neon_sha3 = neon::Entry<Sha3Layer>::engine("neon-sha3");
}  // namespace quilo
