// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The WebAssembly SIMD engine: the nibble form, one v128 per state word
// (16 nibbles, one per byte, most significant first), S-layer by a byte
// swizzle with the S-box as the table. Only the wasm modules build this
// file: with -msimd128 it is the wasm-simd128 engine, with -mrelaxed-simd
// too it is wasm-relaxed, whose S-layer is the relaxed swizzle (a single
// pshufb in V8; every index here is below 16, where both agree).
//
// V8 keeps few v128 values in registers: with the 40 words in locals it
// spills about half of every round. So the state stays in memory and a
// round works one word position at a time (load ten words, S-layer, linear
// layer, word move, store ten); clang keeps that order, as the stores may
// alias the next position's loads.
//
// A round is bound by V8's vector instructions, a third of them swizzles,
// so the word move saves swizzles by frames: between rounds a word may be
// stored with part of its move still to do (see Frame), which the next
// round's move folds into its own.
#include <string.h>
#include <wasm_simd128.h>

#include "engine.h"
#include "portable_round.h"
#include "wipe.h"
#include "word_move_tables.h"

#define QW_INLINE inline __attribute__((always_inline))

namespace {

using v128 = v128_t;

// ---- Tables ---------------------------------------------------------------

// S_BOX_4 = 1 0 5 6 C 9 2 8 A 7 3 F E B 4 D, the table of the S-layer swizzle.
#define QW_SBOX 0x01, 0x00, 0x05, 0x06, 0x0C, 0x09, 0x02, 0x08, 0x0A, 0x07, 0x03, 0x0F, 0x0E, 0x0B, 0x04, 0x0D

using quilo::word_move::kAlpha;
using quilo::word_move::kPi;
using quilo::word_move::kRho;

// The round constants in nibble form, worked out at compile time.
struct RoundConstantNibbles {
    alignas(16) uint8_t round[40][16];
};

constexpr RoundConstantNibbles make_round_constant_nibbles() {
    RoundConstantNibbles c{};
    for (int i = 0; i < 40; ++i) {
        for (int n = 0; n < 8; ++n) {
            // RC[i] goes into the upper half of word 0: bytes 0 .. 7, one digit each.
            c.round[i][n] = static_cast<uint8_t>((quilo::portable::kRoundConstants[i] >> (28 - 4 * n)) & 0xF);
        }
    }
    return c;
}

constexpr RoundConstantNibbles kRoundConstantNibbles = make_round_constant_nibbles();

// ---- Vector helpers -------------------------------------------------------

QW_INLINE v128 load(const uint8_t *p) { return wasm_v128_load(p); }
QW_INLINE void store(uint8_t *p, v128 x) { wasm_v128_store(p, x); }
QW_INLINE v128 xorv(v128 a, v128 b) { return wasm_v128_xor(a, b); }

// Byte n of the result is byte idx[n] of `table`; every index is below 16.
QW_INLINE v128 lookup(v128 table, v128 idx) {
#ifdef __wasm_relaxed_simd__
    return wasm_i8x16_relaxed_swizzle(table, idx);
#else
    return wasm_i8x16_swizzle(table, idx);
#endif
}

// ---- S-layer --------------------------------------------------------------

// Every nibble byte x becomes S_BOX_4[x]: the table sits in a register, no
// memory is indexed by the state.
QW_INLINE v128 s_layer(v128 x) { return lookup(wasm_i8x16_const(QW_SBOX), x); }

// ---- Linear layer ---------------------------------------------------------

// The portable engine's, on v128 values: the XORs are v128.xor.
using quilo::portable::linear_layer;

// ---- Word move ------------------------------------------------------------

// The word of row j that takes word position t of that row: PI gathers by
// renaming, so it only decides where a word is stored.
constexpr int target(int j, int t) {
    int k = 0;
    while (kPi[4 * j + k] != t) {
        ++k;
    }
    return k;
}

// Output byte n takes input byte 8 ((n / 8) ^ alpha) + (n - rho) mod 8: the
// halves swapped when alpha is set, each turned right by rho nibbles. One
// swizzle with constant indices (i8x16.shuffle costs five instructions in
// V8; the swizzle is one pshufb).
template <int alpha, int rho>
QW_INLINE v128 move_word(v128 x) {
    if (alpha == 0 && rho == 0) {
        return x;
    }
#define QW_I(n) (8 * (((n) / 8) ^ alpha) + ((n) + 8 - rho) % 8)
    return wasm_i8x16_swizzle(x, wasm_i8x16_const(QW_I(0), QW_I(1), QW_I(2), QW_I(3), QW_I(4), QW_I(5),
                                                  QW_I(6), QW_I(7), QW_I(8), QW_I(9), QW_I(10), QW_I(11),
                                                  QW_I(12), QW_I(13), QW_I(14), QW_I(15)));
#undef QW_I
}

// ---- Frames ---------------------------------------------------------------

// A byte move of the word move's kind: each half turned right by `turn`
// nibbles, then the halves swapped when `swap` is set. Two of them make one
// of the same kind, turns adding and swaps cancelling.
struct Frame {
    int turn;
    int swap;
};

// A word stored in frame F stands for F applied to the stored bytes. The
// S-layer treats every byte alike and the linear layer XORs words of one
// position, so a round works on the stored words as long as the ten words
// of a position share a frame; its word move then stores each word in the
// frame of its target position, and one swizzle does both. Position t is
// kept in kFrames[t], chosen so that 28 of the 40 words of a round need no
// swizzle (36 with no frames); the permutation goes into the frames at its
// start and out at its end, so nothing else sees them. Position 0 keeps
// the identity, so the round constant goes in as it is.
constexpr Frame kFrames[4] = {{0, 0}, {4, 0}, {4, 1}, {0, 1}};
static_assert(kFrames[0].turn == 0 && kFrames[0].swap == 0, "word 0 takes the round constant unmoved");

// The move of row j's word at position t, from the frame of its position to
// that of its target: the word move after undoing one frame and before
// doing the other. Word 0 takes the round constant `rc` on its way out.
template <int j, int t>
QW_INLINE void store_moved(uint8_t *next, v128 x, const uint8_t *rc) {
    constexpr int p = target(j, t);
    constexpr int k = 4 * j + p;
    constexpr int turn = (kRho[j] + kFrames[t].turn - kFrames[p].turn + 16) % 8;
    constexpr int swap = kAlpha[k] ^ kFrames[t].swap ^ kFrames[p].swap;
    v128 y = move_word<swap, turn>(x);
    if constexpr (k == 0) {
        y = xorv(y, load(rc));
    }
    store(next + 16 * k, y);
}

// ---- The round ------------------------------------------------------------

// S-layer, linear layer and word move of word position t of every row, from
// `cur` into `next`. The positions never mix before the word move.
template <int t>
QW_INLINE void position(const uint8_t *cur, uint8_t *next, const uint8_t *rc) {
    v128 r[10];
    for (int j = 0; j < 10; ++j) {
        r[j] = s_layer(load(cur + 16 * (4 * j + t)));
    }
    linear_layer(r);
    store_moved<0, t>(next, r[0], rc);
    store_moved<1, t>(next, r[1], rc);
    store_moved<2, t>(next, r[2], rc);
    store_moved<3, t>(next, r[3], rc);
    store_moved<4, t>(next, r[4], rc);
    store_moved<5, t>(next, r[5], rc);
    store_moved<6, t>(next, r[6], rc);
    store_moved<7, t>(next, r[7], rc);
    store_moved<8, t>(next, r[8], rc);
    store_moved<9, t>(next, r[9], rc);
}

QW_INLINE void round(const uint8_t *cur, uint8_t *next, const uint8_t *rc) {
    position<0>(cur, next, rc);
    position<1>(cur, next, rc);
    position<2>(cur, next, rc);
    position<3>(cur, next, rc);
}

// Stores the words of every position in its frame (`into`), or back as
// they stand.
template <bool into, int t>
QW_INLINE void reframe_position(uint8_t *state) {
    constexpr int turn = into ? (8 - kFrames[t].turn) % 8 : kFrames[t].turn;
    for (int j = 0; j < 10; ++j) {
        uint8_t *const w = state + 16 * (4 * j + t);
        store(w, move_word<kFrames[t].swap, turn>(load(w)));
    }
}

template <bool into>
void reframe(uint8_t *state) {
    reframe_position<into, 1>(state);
    reframe_position<into, 2>(state);
    reframe_position<into, 3>(state);
}

// The 40-round permutation, rounds alternating between the state and
// `spare` (an even count ends in the state), in the frames.
void p40(uint8_t *state, uint8_t *spare) {
    reframe<true>(state);
    uint8_t *cur = state, *next = spare;
    for (int i = 0; i < 40; ++i) {
        round(cur, next, kRoundConstantNibbles.round[i]);
        uint8_t *const t = cur;
        cur = next;
        next = t;
    }
    reframe<false>(state);
}

// ---- Nibble form ----------------------------------------------------------

// Eight message bytes, a big-endian word, to its 16 nibbles, high nibble of
// each byte first: each byte widened to 16 bits b becomes (b & 15) << 8 |
// b >> 4, whose two bytes are the nibbles in order.
QW_INLINE v128 expand8(const uint8_t *bytes) {
    const v128 b = wasm_u16x8_load8x8(bytes);
    return wasm_v128_or(wasm_i16x8_shl(wasm_v128_and(b, wasm_i16x8_const_splat(0x0F)), 8),
                        wasm_u16x8_shr(b, 4));
}

// The inverse: 16 nibbles to the word's eight bytes.
QW_INLINE void pack8(v128 x, uint8_t *out) {
    const v128 b = wasm_v128_or(wasm_i16x8_shl(wasm_v128_and(x, wasm_i16x8_const_splat(0x0F)), 4),
                                wasm_u16x8_shr(x, 8));
    wasm_v128_store64_lane(out, wasm_u8x16_narrow_i16x8(b, b), 0);
}

// ---- Entry points ---------------------------------------------------------

void init(uint8_t *state) { memset(state, 0, quilo::kStateBytes); }

// One loop per rate, so that the words a block fills are a constant count.
template <size_t R>
void absorb_rate(uint8_t *state, const uint8_t *data, size_t blocks) {
    alignas(16) uint8_t spare[quilo::kStateBytes];
    for (size_t m = 0; m < blocks; ++m, data += R) {
        for (size_t w = 0; w < R / 8; ++w) {
            store(state + 16 * w, xorv(load(state + 16 * w), expand8(data + 8 * w)));
        }
        p40(state, spare);
    }
    quilo::wipe(spare, sizeof spare);
}

void permute(uint8_t *state) {
    alignas(16) uint8_t spare[quilo::kStateBytes];
    p40(state, spare);
    quilo::wipe(spare, sizeof spare);
}

void extract(const uint8_t *state, uint8_t *out, size_t bytes) {
    for (size_t w = 0; w < bytes / 8; ++w) {
        pack8(load(state + 16 * w), out + 8 * w);
    }
}

}  // namespace

namespace quilo {
#ifdef __wasm_relaxed_simd__
const Engine engine_wasm_relaxed = {"wasm-relaxed", init,
                                    absorb_by_rate<absorb_rate<192>, absorb_rate<128>, absorb_rate<64>>,
                                    permute, extract};
#else
const Engine engine_wasm_simd128 = {"wasm-simd128", init,
                                    absorb_by_rate<absorb_rate<192>, absorb_rate<128>, absorb_rate<64>>,
                                    permute, extract};
#endif
}  // namespace quilo
