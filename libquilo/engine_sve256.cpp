// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The sve256 engine: SVE with 256-bit vectors (Neoverse V1), built with
// -march=armv8.2-a+sve. Dispatch runs it only where the kernel gives the
// process a vector length of exactly 32 bytes; the code still assumes no
// length at compile time, and every load and store is predicated to 32 bytes
// or fewer, so at another length it computes nonsense but touches no byte
// outside the state, the message and the output.
//
// The form: the 640 bytes of the state are its 640 nibbles in order, one per
// byte (byte 16 w + n holds nibble n of word w, nibble 0 the most
// significant), and the state lives in 20 vectors of two words each: vector
// 2 j + v holds words 2 v and 2 v + 1 of row j. Every row's PI is an XOR of
// the position (new word t takes old word t ^ d), so a row's word move is,
// per vector, one whole-vector TBL that swaps the two words where d is odd,
// swaps halves and turns them, and a renaming of the row's two vectors where
// d has bit 1. A round is 20 TBL (S-layer), 50 EOR (linear layer), 18 TBL
// (word move; row 5 stays) and one EOR (round constant).
//
// Secret independence: the S-layer is TBL with the 16-byte S-box as the
// table, held in a register; the state only ever serves as the index. The
// word move is TBL with constant indices, the rest EOR. Loads and stores go
// to fixed addresses with constant predicates, and the only branches are
// the round count and the block count. No branch and no memory address
// depends on the state or the message.
#include <arm_sve.h>
#include <string.h>

#include "arm_vector_registers.h"
#include "engine.h"
#include "tables.h"  // the fast library's S-box and round constants, in this form
#include "wipe.h"
#include "word_move_tables.h"

#define QS_INLINE inline __attribute__((always_inline))

namespace {

using V = svuint8_t;

// Predicates for memory: the first 16 or 32 bytes of a vector, at any length
// of at least that (all false at a shorter one, never more).
QS_INLINE svbool_t bytes16() { return svptrue_pat_b8(SV_VL16); }
QS_INLINE svbool_t bytes32() { return svptrue_pat_b8(SV_VL32); }
// For register-only operations: every lane.
QS_INLINE svbool_t all() { return svptrue_b8(); }

// EOR of whole vectors. Clang picks its instructions after moving the
// all-true predicate out of the round loop, and then emits the predicated,
// destructive EOR with a register copy before each (clang 14: 21 copies a
// round; clang 19 in the absorb loops: 4 to 6); written out for it, its
// round loops are as GCC's, 89 operations and no copy.
QS_INLINE V xor2(V a, V b) {
#if defined(__clang__)
    V r;
    __asm__("eor %0.d, %1.d, %2.d" : "=w"(r) : "w"(a), "w"(b));
    return r;
#else
    return sveor_u8_x(all(), a, b);
#endif
}

// ---- Word move --------------------------------------------------------------

using quilo::word_move::kAlpha;
using quilo::word_move::kPi;
using quilo::word_move::kRho;

// Row j's PI as the XOR that gives it: new word t takes old word t ^ d.
constexpr int pi_xor(int j) { return kPi[4 * j]; }

constexpr bool pi_is_xor() {
    for (int j = 0; j < 10; ++j) {
        for (int t = 0; t < 4; ++t) {
            // The row's two vectors also share one index vector: words 2 v
            // + u of either vector have the same ALPHA.
            if (kPi[4 * j + t] != (t ^ pi_xor(j)) || kAlpha[4 * j + t] != kAlpha[4 * j + (t ^ 2)]) {
                return false;
            }
        }
    }
    return true;
}
static_assert(pi_is_xor(), "each row's word move is one TBL per vector");

constexpr bool moves(int j) { return pi_xor(j) != 0 || kAlpha[4 * j] || kAlpha[4 * j + 1] || kRho[j] != 0; }

// Byte 16 u + 8 h + i of a new vector (word u of the two, half h, nibble i
// of the half) takes, from the old vector it comes from, nibble
// (i - RHO) mod 8 of half h ^ ALPHA of word u ^ d.
struct MoveIndices {
    uint8_t row[10][32];
};

constexpr MoveIndices make_move_indices() {
    MoveIndices m{};
    for (int j = 0; j < 10; ++j) {
        for (int b = 0; b < 32; ++b) {
            const int u = b / 16, h = b / 8 % 2, i = b % 8;
            const int from = 16 * (u ^ (pi_xor(j) & 1)) + 8 * (h ^ kAlpha[4 * j + u]) + (i - kRho[j] + 8) % 8;
            m.row[j][b] = static_cast<uint8_t>(from);
        }
    }
    return m;
}

alignas(32) constexpr MoveIndices kMove = make_move_indices();

// Row j's two vectors, after the linear layer, to their places in the new
// state. The index comes from memory: the state and the S-box hold 21 of
// the 32 vector registers and the linear layer most of the rest, and loads
// go to the load pipes, not to the two vector pipes that bound the round.
template <int j>
QS_INLINE void move_row(V &first, V &second) {
    if constexpr (moves(j)) {
        const V index = svld1_u8(bytes32(), kMove.row[j]);
        const V a = svtbl_u8(first, index), b = svtbl_u8(second, index);
        if constexpr ((pi_xor(j) & 2) != 0) {
            first = b;
            second = a;
        } else {
            first = a;
            second = b;
        }
    }
}

// ---- Linear layer -----------------------------------------------------------

// The portable engine's 25-XOR network (portable_round.h) on the ten rows'
// vectors of one half (v = 0 or 1): pair sums A(i) = r(i) ^ r(i+5), triple
// sums B(i) = r(i) ^ A(i+1), five-row sums C(i) = B(i) ^ A(i+3), then the
// rows of six terms and from them those of five.
QS_INLINE void linear_layer(V &r0, V &r1, V &r2, V &r3, V &r4, V &r5, V &r6, V &r7, V &r8, V &r9) {
    const V a0 = xor2(r0, r5), a1 = xor2(r1, r6), a2 = xor2(r2, r7), a3 = xor2(r3, r8), a4 = xor2(r4, r9);
    const V b0 = xor2(r0, a1), b1 = xor2(r1, a2), b2 = xor2(r2, a3), b3 = xor2(r3, a4), b4 = xor2(r4, a0);
    const V c0 = xor2(b0, a3), c1 = xor2(b1, a4), c2 = xor2(b2, a0), c3 = xor2(b3, a1), c4 = xor2(b4, a2);
    r5 = xor2(b4, c1);
    r6 = xor2(b2, c4);
    r7 = xor2(b1, c3);
    r8 = xor2(b0, c2);
    r9 = xor2(b3, c0);
    r0 = xor2(c1, r9);
    r1 = xor2(c3, r8);
    r2 = xor2(c4, r7);
    r3 = xor2(c0, r6);
    r4 = xor2(c2, r5);
}

// ---- The state and its form ------------------------------------------------

// Every nibble through the S-box; each index byte is below 16.
template <typename... Vs>
QS_INLINE void s_layer(V sbox, Vs &...s) {
    ((s = svtbl_u8(sbox, s)), ...);
}

template <typename... Vs>
QS_INLINE void load_state(const uint8_t *state, Vs &...s) {
    int k = 0;
    ((s = svld1_u8(bytes32(), state + 32 * k++)), ...);
}

template <typename... Vs>
QS_INLINE void store_state(uint8_t *state, Vs &...s) {
    int k = 0;
    (svst1_u8(bytes32(), state + 32 * k++, s), ...);
}

// Nibble expansion of 16 message bytes, two big-endian words, into one
// vector: byte b gives nibbles 2 b (high) and 2 b + 1 (low).
QS_INLINE V expand16(const uint8_t *bytes) {
    const V b = svld1_u8(bytes16(), bytes);
    return svzip1_u8(svlsr_n_u8_x(all(), b, 4), svand_n_u8_x(all(), b, 0x0F));
}

// XORs a block of R bytes into the first R / 16 vectors.
template <size_t R, typename... Vs>
QS_INLINE void xor_block(const uint8_t *data, Vs &...s) {
    size_t k = 0;
    ((s = k < R / 16 ? xor2(s, expand16(data + 16 * k)) : s, ++k), ...);
}

// Nibble packing, the inverse, for one vector: 16 bytes, each of an even
// byte (high nibble) and the odd one after it.
QS_INLINE void pack16(V x, uint8_t *out) {
    const V high = svlsl_n_u8_x(all(), svuzp1_u8(x, x), 4);
    svst1_u8(bytes16(), out, svorr_u8_x(all(), high, svuzp2_u8(x, x)));
}

// Clears the stack the permutation used: a compiler may spill state vectors
// to slots of its choosing, which no wipe of a variable reaches. Called
// right after it, from the same caller, it runs on the same stack.
__attribute__((noinline)) void wipe_stack() {
    alignas(16) uint8_t frame[4096];
    quilo::wipe(frame, sizeof frame);
}

// ---- The permutation --------------------------------------------------------

// The state, named: sJV is vector V of row J. Sizeless SVE types cannot be
// array elements, so each step takes the vectors it needs by name.
#define QS_STATE s00, s01, s10, s11, s20, s21, s30, s31, s40, s41, s50, s51, s60, s61, s70, s71, s80, s81, s90, s91

// For each of `blocks` blocks of R bytes: XOR it in, then the 40 rounds.
// R = 0 is the permutation alone, once.
template <size_t R>
__attribute__((noinline)) void run(uint8_t *state, const uint8_t *data, size_t blocks) {
    const V sbox = svld1rq_u8(all(), ql_sbox256);
    V QS_STATE;
    load_state(state, QS_STATE);
    for (size_t m = 0; m < blocks; ++m, data += R) {
        xor_block<R>(data, QS_STATE);
#pragma GCC unroll 1
        for (int i = 0; i < 40; ++i) {
            s_layer(sbox, QS_STATE);
            linear_layer(s00, s10, s20, s30, s40, s50, s60, s70, s80, s90);
            linear_layer(s01, s11, s21, s31, s41, s51, s61, s71, s81, s91);
            move_row<0>(s00, s01);
            move_row<1>(s10, s11);
            move_row<2>(s20, s21);
            move_row<3>(s30, s31);
            move_row<4>(s40, s41);
            move_row<5>(s50, s51);
            move_row<6>(s60, s61);
            move_row<7>(s70, s71);
            move_row<8>(s80, s81);
            move_row<9>(s90, s91);
            // The constant's eight digits go to nibbles 0-7 of word 0.
            s00 = xor2(s00, svld1_u8(bytes32(), ql_rc256[i]));
        }
    }
    store_state(state, QS_STATE);
    quilo::arm::clear_vector_registers();
}

#undef QS_STATE

// ---- Entry points -----------------------------------------------------------

void init(uint8_t *state) { memset(state, 0, quilo::kStateBytes); }

template <size_t R>
void absorb_rate(uint8_t *state, const uint8_t *data, size_t blocks) {
    run<R>(state, data, blocks);
    wipe_stack();
}

void permute(uint8_t *state) {
    run<0>(state, nullptr, 1);
    wipe_stack();
}

// Word pair k of the output is vector k of the state.
void extract(const uint8_t *state, uint8_t *out, size_t bytes) {
    for (size_t done = 0; done < bytes; done += 16) {
        pack16(svld1_u8(bytes32(), state + 2 * done), out + done);
    }
    quilo::arm::clear_vector_registers();
}

}  // namespace

namespace quilo {
const Engine engine_sve256 = {"sve256", init, absorb_by_rate<absorb_rate<192>, absorb_rate<128>, absorb_rate<64>>,
                              permute, extract};
}  // namespace quilo
