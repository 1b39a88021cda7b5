// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The neon-sha3 engine: the neon engine's round with the linear layer in
// three-input XORs (EOR3, of the SHA3 extension). Only this file is built
// with +sha3.
#include "neon_round.h"
#include "xor3_network.h"

namespace {

using quilo::neon::Word;

struct Sha3Layer {
    // Its network holds more values at once: carrying the words PI leaves
    // in place as well, GCC spills (read by GCC's schedule only).
    [[maybe_unused]] static constexpr bool kCarryUnmoved = false;

    static QN_INLINE Word s_layer(Word x, Word sbox) { return vqtbl1q_u8(sbox, x); }

    static QN_INLINE Word xor2(Word a, Word b) { return veorq_u8(a, b); }
    static QN_INLINE Word xor3(Word a, Word b, Word c) { return veor3q_u8(a, b, c); }

    // The avx512 engine's 18-operation network; the round constant is added
    // after the move, so row 0 is a plain XOR here.
    static QN_INLINE void linear_layer(const Word r[10], Word out[10]) {
        const auto two = [](Word a, Word b) { return xor2(a, b); };
        quilo::linear_layer_xor3(r, out, two, [](Word a, Word b, Word c) { return xor3(a, b, c); }, two);
    }
};

}  // namespace

namespace quilo {
const Engine engine_neon_sha3 = neon::Entry<Sha3Layer>::engine("neon-sha3");
}  // namespace quilo
