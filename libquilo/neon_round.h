// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The permutation of the two NEON engines, and their form of the state.
// Built for AArch64 only: engine_neon.cpp and engine_neon_sha3.cpp include it
// with their own linear layer.
//
// The form: each of the 40 words in one 128-bit register, one nibble per
// byte, the word's two 32-bit halves interleaved: byte 2i holds nibble i of
// the upper half, byte 2i+1 nibble i of the lower half (nibble 0 the most
// significant), each word position in a layout of its own (kLayout). The
// word move then is cheap: swapping a word's halves is REV16, turning each
// half right is one EXT of the register with itself, and PI only renames
// registers.
//
// Secret independence: the S-layer is TBL/TBX with the 16-byte S-box as the
// table, held in a register; the state only ever serves as the index, all
// of whose bytes are below 16. Every other step is a fixed sequence of XOR,
// EXT, REV16, and loads and stores at fixed places of the state's buffers.
// No branch and no memory address depends on the state.
#ifndef QUILO_LIBQUILO_NEON_ROUND_H
#define QUILO_LIBQUILO_NEON_ROUND_H

#include <arm_neon.h>
#include <stdint.h>
#include <string.h>

#include <utility>

#include "arm_vector_registers.h"
#include "engine.h"
#include "tables.h"  // the fast library's S-box and round constants
#include "wipe.h"
#include "word_move_tables.h"

#define QN_INLINE inline __attribute__((always_inline))

namespace quilo {
namespace neon {

using Word = uint8x16_t;

constexpr int kRows = 10;
constexpr int kWords = 40;

using word_move::kAlpha;
using word_move::kPi;
using word_move::kRho;

// The position in row j that old word p moves to.
constexpr int destination(int j, int p) {
    int t = 0;
    while (kPi[4 * j + t] != p) {
        ++t;
    }
    return t;
}

struct Constants {
    Word sbox;  // S_BOX_4
    Word zero;
};

QN_INLINE Constants load_constants() { return Constants{vld1q_u8(ql_sbox256), vdupq_n_u8(0)}; }

// Round constant i in this form: its eight hexadecimal digits in the even
// bytes (the upper half of word 0, whose layout is the plain one), zeros in
// the odd ones.
QN_INLINE Word round_constant(int i, const Constants &c) {
    return vzip1q_u8(vcombine_u8(vld1_u8(ql_rc256[i]), vget_low_u8(c.zero)), c.zero);
}

// Each word position keeps its words in its own layout, the same before
// every round: halves swapped or not, each half turned right by some
// nibbles. The linear layer only XORs words of one position, so it does
// not care; the move then only corrects the difference between where a word
// lands and the layout of its new position. These four, found by trying all
// 16^4, leave 42 corrections per round instead of 52 (14 of them a swap and
// a turn at once, which one TBL does), and keep word 0, where the round
// constant goes, plain.
struct Layout {
    int turn;   // nibbles each half is turned right by
    bool swap;  // halves swapped
};
constexpr Layout kLayout[4] = {{0, false}, {1, true}, {4, true}, {5, false}};

// Byte b of a word in position q's layout is byte source(q, b) of the plain
// form (byte 2i nibble i of the upper half, byte 2i+1 of the lower).
constexpr int plain_byte(int q, int b) { return ((b - 2 * kLayout[q].turn + 16) % 16) ^ kLayout[q].swap; }

// Old word p of row j, after the linear layer, in the layout of the place
// the move gives it; word 0 takes the round constant. A swap is REV16, a
// turn EXT, both where both are due: TBL would do both in one, but on
// Neoverse V1 it occupies both of the two pipes the S-layer's TBLs need,
// and llvm-mca gives the two instructions fewer cycles per round there and
// the same elsewhere.
template <int j, int p>
QN_INLINE Word moved(Word x, Word rc) {
    constexpr int t = destination(j, p);
    constexpr bool swap = kAlpha[4 * j + t] ^ kLayout[p].swap ^ kLayout[t].swap;
    constexpr int turn = (kLayout[t].turn - kLayout[p].turn + kRho[j] + 8) % 8;
    if constexpr (swap) {
        x = vrev16q_u8(x);
    }
    if constexpr (turn != 0) {
        x = vextq_u8(x, x, 16 - 2 * turn);
    }
    if constexpr (4 * j + t == 0) {
        x = veorq_u8(x, rc);
    }
    return x;
}

// (A function, not vld1q_u8 itself: clang's is a macro, which a pack
// expansion cannot hold.)
QN_INLINE Word load_word(const uint8_t *s, int k) { return vld1q_u8(s + 16 * k); }

// The round loop, one function for every path that permutes: 40 rounds on
// the state at `state`, with `other` (640 bytes) for the schedule that
// needs a second buffer; the state ends where it began. Two rounds per
// trip, the second reading what the first wrote, so that no round copies
// the new state over the old (GCC called memcpy for that copy).
//
// The 40 words do not fit in the 32 vector registers, so part of the state
// lives in memory whatever the schedule; the two compilers need different
// ones to keep that traffic small (benchmarks/neon_mca.py, which models
// the loops each builds):
//  - clang keeps the state in two arrays of words, which it breaks into
//    values and holds in registers as far as they go, each position's ten
//    words in flight at a time;
//  - GCC keeps such arrays in memory as they are (it breaks up none of
//    640 bytes) and spills around them, so for it the schedule says which
//    words stay in registers and which go through two explicit buffers;
//    see the second schedule.
#if defined(__clang__)

// One word position of a round: S-layer, linear layer and word move of the
// ten words at position p. The positions never mix before the move, so only
// about a quarter of the state is in flight at a time.
template <class Layer, int p, int... j>
QN_INLINE void position(const Word *s, Word *n, Word sbox, Word rc, std::integer_sequence<int, j...>) {
    Word r[kRows] = {Layer::s_layer(s[4 * j + p], sbox)...};
    Word out[kRows];
    Layer::linear_layer(r, out);
    ((n[4 * j + destination(j, p)] = moved<j, p>(out[j], rc)), ...);
}

// The positions in the order given.
template <class Layer, int... p>
QN_INLINE void round(const Word *s, Word *n, const Constants &c, int i) {
    const Word rc = round_constant(i, c);
    constexpr auto rows = std::make_integer_sequence<int, kRows>();
    (position<Layer, p>(s, n, c.sbox, rc, rows), ...);
}

template <class Layer>
__attribute__((noinline)) void permutation(uint8_t *state, uint8_t *) {
    const Constants c = load_constants();
    Word s[kWords], n[kWords];
    for (int k = 0; k < kWords; ++k) {
        s[k] = load_word(state, k);
    }
    // The second round of a trip takes the positions in another order:
    // clang's allocation then holds more words across the rounds, and
    // llvm-mca gives clang 14's loop 65.8 and 52.5 cycles a round on
    // Neoverse V1 and V2 instead of 67.5 and 53.6, and within half a cycle
    // of before elsewhere.
#pragma GCC unroll 1
    for (int i = 0; i < 40; i += 2) {
        round<Layer, 0, 1, 2, 3>(s, n, c, i);
        round<Layer, 1, 0, 3, 2>(n, s, c, i + 1);
    }
    for (int k = 0; k < kWords; ++k) {
        vst1q_u8(state + 16 * k, s[k]);
    }
}

#else

// Each round reads buffer s and writes buffer n one word position at a
// time, in the order 0, 1, 2, 3. A new word that the next round reads at
// an earlier position than the one that made it (PI sends position p of
// row j to p, p ^ 1, p ^ 2 or p ^ 3) is needed less than a round later:
// those 14 stay in registers (`carry`, indexed by their place), neither
// stored nor loaded again, and so do the 12 that PI leaves in place where
// the layer's working set leaves room for them (Layer::kCarryUnmoved). The
// rest go through the buffers. Carrying more makes GCC spill; carrying
// fewer stores more, and a store's data takes a cycle of the two vector
// pipes that also serve TBL on Neoverse V1 and V2.
constexpr int source(int j, int t) { return kPi[4 * j + t]; }

template <class Layer>
constexpr bool carried(int j, int t) {
    return source(j, t) > t || (source(j, t) == t && Layer::kCarryUnmoved);
}

template <class Layer, int j, int p>
QN_INLINE Word get_word(const uint8_t *s, const Word (&carry)[kRows][4]) {
    if constexpr (carried<Layer>(j, p)) {
        return carry[j][p];
    } else {
        return load_word(s, 4 * j + p);
    }
}

template <class Layer, int j, int p>
QN_INLINE void put_word(uint8_t *n, Word (&carry)[kRows][4], Word x) {
    constexpr int t = destination(j, p);
    if constexpr (carried<Layer>(j, t)) {
        carry[j][t] = x;
    } else {
        vst1q_u8(n + 16 * (4 * j + t), x);
    }
}

// One word position of a round: S-layer, linear layer and word move of the
// ten words at position p. The positions never mix before the move.
template <class Layer, int p, int... j>
QN_INLINE void position(const uint8_t *s, uint8_t *n, Word (&carry)[kRows][4], Word sbox, Word rc,
                        std::integer_sequence<int, j...>) {
    Word r[kRows] = {Layer::s_layer(get_word<Layer, j, p>(s, carry), sbox)...};
    Word out[kRows];
    Layer::linear_layer(r, out);
    (put_word<Layer, j, p>(n, carry, moved<j, p>(out[j], rc)), ...);
}

template <class Layer>
QN_INLINE void round(const uint8_t *s, uint8_t *n, Word (&carry)[kRows][4], const Constants &c, int i) {
    const Word rc = round_constant(i, c);
    constexpr auto rows = std::make_integer_sequence<int, kRows>();
    position<Layer, 0>(s, n, carry, c.sbox, rc, rows);
    position<Layer, 1>(s, n, carry, c.sbox, rc, rows);
    position<Layer, 2>(s, n, carry, c.sbox, rc, rows);
    position<Layer, 3>(s, n, carry, c.sbox, rc, rows);
}

template <class Layer>
__attribute__((noinline)) void permutation(uint8_t *state, uint8_t *other) {
    const Constants c = load_constants();
    Word carry[kRows][4];
    for (int k = 0; k < kWords; ++k) {
        if (carried<Layer>(k / 4, k % 4)) {
            carry[k / 4][k % 4] = load_word(state, k);
        }
    }
#pragma GCC unroll 1
    for (int i = 0; i < 40; i += 2) {
        round<Layer>(state, other, carry, c, i);
        round<Layer>(other, state, carry, c, i + 1);
    }
    for (int k = 0; k < kWords; ++k) {
        if (carried<Layer>(k / 4, k % 4)) {
            vst1q_u8(state + 16 * k, carry[k / 4][k % 4]);
        }
    }
}

#endif

// Nibble expansion of 16 message bytes, two big-endian words, into their
// two registers: byte b of a word gives nibbles 2b and 2b + 1, so of its
// eight bytes the first four fill the upper half and the last four the
// lower one; then each goes into its position's layout. The tables index
// (high nibbles, low nibbles); entry q serves the words at positions q and
// q + 1 (q is 0 or 2).
constexpr uint8_t kExpandPlain[16] = {0, 4, 16, 20, 1, 5, 17, 21, 2, 6, 18, 22, 3, 7, 19, 23};

// Where plain byte c of a word sits in position q's layout.
constexpr int layout_byte(int q, int c) { return ((c ^ kLayout[q].swap) + 2 * kLayout[q].turn) % 16; }

// Nibble packing, the inverse: byte b of a word is nibble 2b << 4 | nibble
// 2b + 1. The plain tables pick them from (first, second) in the plain form.
constexpr uint8_t kPackPlain[2][16] = {
    {0, 4, 8, 12, 1, 5, 9, 13, 16, 20, 24, 28, 17, 21, 25, 29},
    {2, 6, 10, 14, 3, 7, 11, 15, 18, 22, 26, 30, 19, 23, 27, 31},
};

struct FormIndices {
    uint8_t expand[4][2][16];  // [q][word of the pair]
    uint8_t pack[4][2][16];    // [q][high or low nibbles]
};

constexpr FormIndices make_form_indices() {
    FormIndices f{};
    for (int q = 0; q < 4; q += 2) {
        for (int w = 0; w < 2; ++w) {
            for (int b = 0; b < 16; ++b) {
                f.expand[q][w][b] = static_cast<uint8_t>(kExpandPlain[plain_byte(q + w, b)] + 8 * w);
                const int c = kPackPlain[w][b];
                f.pack[q][w][b] = static_cast<uint8_t>(c / 16 * 16 + layout_byte(q + c / 16, c % 16));
            }
        }
    }
    return f;
}

alignas(16) inline constexpr FormIndices kForm = make_form_indices();

QN_INLINE void expand16(const uint8_t *bytes, int q, Word &first, Word &second) {
    const Word b = vld1q_u8(bytes);
    const uint8x16x2_t halves = {{vshrq_n_u8(b, 4), vandq_u8(b, vdupq_n_u8(0x0F))}};
    first = vqtbl2q_u8(halves, vld1q_u8(kForm.expand[q][0]));
    second = vqtbl2q_u8(halves, vld1q_u8(kForm.expand[q][1]));
}

QN_INLINE void pack16(Word first, Word second, int q, uint8_t *out) {
    const uint8x16x2_t words = {{first, second}};
    const Word high = vshlq_n_u8(vqtbl2q_u8(words, vld1q_u8(kForm.pack[q][0])), 4);
    vst1q_u8(out, vorrq_u8(high, vqtbl2q_u8(words, vld1q_u8(kForm.pack[q][1]))));
}

// Clears the stack the permutation used: it holds state words in arrays
// and spill slots of the compiler's choosing, which no wipe of a variable
// reaches. Called right after it, from the same caller, it runs on the same
// stack; those frames take under 2 KiB (GCC 12, clang 14 and 19), and twice
// that leaves room for other compilers' choices.
__attribute__((noinline)) inline void wipe_stack() {
    alignas(16) uint8_t frame[4096];
    wipe(frame, sizeof frame);
}

// The engine's entry points over a linear layer; one loop per rate, so that
// the number of words a block fills is a constant. Those that permute do the
// work in a function of its own, then clear the stack it used.
template <class Layer>
struct Entry {
    static void init(uint8_t *state) { memset(state, 0, kStateBytes); }

    template <int R>
    static void absorb_rate(uint8_t *state, const uint8_t *data, size_t blocks) {
        absorb_blocks<R>(state, data, blocks);
        wipe_stack();
    }

    static void permute(uint8_t *state) {
        permute_once(state);
        wipe_stack();
    }

    template <int R>
    __attribute__((noinline)) static void absorb_blocks(uint8_t *state, const uint8_t *data, size_t blocks) {
        alignas(16) uint8_t other[kStateBytes];
        for (size_t m = 0; m < blocks; ++m, data += R) {
            for (int k = 0; k < R / 8; k += 2) {
                Word first, second;
                expand16(data + 8 * k, k % 4, first, second);
                vst1q_u8(state + 16 * k, veorq_u8(vld1q_u8(state + 16 * k), first));
                vst1q_u8(state + 16 * k + 16, veorq_u8(vld1q_u8(state + 16 * k + 16), second));
            }
            permutation<Layer>(state, other);
        }
        wipe(other, sizeof other);
        arm::clear_vector_registers();
    }

    __attribute__((noinline)) static void permute_once(uint8_t *state) {
        alignas(16) uint8_t other[kStateBytes];
        permutation<Layer>(state, other);
        wipe(other, sizeof other);
        arm::clear_vector_registers();
    }

    static void extract(const uint8_t *state, uint8_t *out, size_t bytes) {
        for (size_t done = 0; done < bytes; done += 16) {
            pack16(vld1q_u8(state + 2 * done), vld1q_u8(state + 2 * done + 16), done / 8 % 4, out + done);
        }
        arm::clear_vector_registers();
    }

    static constexpr Engine engine(const char *name) {
        return Engine{name, init,
                      absorb_by_rate<absorb_rate<192>, absorb_rate<128>, absorb_rate<64>>,
                      permute, extract};
    }
};

}  // namespace neon
}  // namespace quilo

#endif  // QUILO_LIBQUILO_NEON_ROUND_H
