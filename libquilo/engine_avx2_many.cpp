// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx2 engine's multi-state forms: two or four states in lockstep, AVX2
// only (ymm registers, no AVX-512), so that they run wherever the avx2
// engine does.
//
// The one-state round spends much of its time on its own dependency chain
// and on the lane exchanges of its word move. Here one vector holds one word
// position of the states instead, so that
// - the word move's choice of word (PI) costs nothing: a moved word is
//   written to the vector of its new position, and no lane ever crosses;
// - the linear layer, the half swap and rotation, and the round constant
//   serve every state in the vector at once.
// Plain pair (wp2): lane 0 holds the word of state a, lane 1 that of b, a
// nibble a byte. Packed quad (wp4pk): lane 0 holds the word of a and b, lane
// 1 that of c and d, a's nibble low in each byte and b's high; all but the
// S-layer, which looks up each nibble on its own, are bitwise or whole-byte
// operations that serve both nibbles. Either way the states are 40 vectors,
// more than the registers: a round reads them from one buffer and writes
// them to the other, with no copy.
//
// States come and go in the one-state form, converted at each call's start
// and end. Lanes: 1 runs the one-state engine, 2 the pair, 3 the pair and
// then the one-state engine, 4 the quad. The choice depends on the number of
// lanes only, never on data.
#include <immintrin.h>

#include "avx2_vector_registers.h"
#include "dispatch.h"
#include "engine.h"
#include "nibble_form.h"
#include "wipe.h"

namespace {

using ql::vec;

constexpr int kRows = 10;
constexpr int kWords = 40;

// ---- Tables -----------------------------------------------------------------

// The word move of Quilo: new word 4j + t of row j takes old word PI of its
// row, halves swapped where ALPHA says so, each half turned right by RHO[j]
// nibbles. PI of every row is its own inverse, so old word t of row j goes to
// new word PI[j][t].
constexpr int kPi[kRows][4] = {{2, 3, 0, 1}, {1, 0, 3, 2}, {3, 2, 1, 0}, {3, 2, 1, 0}, {1, 0, 3, 2},
                               {0, 1, 2, 3}, {0, 1, 2, 3}, {2, 3, 0, 1}, {2, 3, 0, 1}, {0, 1, 2, 3}};
constexpr int kAlpha[kRows][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1},
                                  {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 1}, {1, 0, 1, 0}, {1, 0, 1, 0}};
constexpr int kRho[kRows] = {4, 1, 3, 0, 7, 0, 5, 3, 5, 1};

// RC[i], whose eight digits enter the upper half of word 0 in round i.
constexpr uint32_t kRc[40] = {
    0x2C387D69, 0x988CC9DD, 0xF0E4A1B5, 0x21357064, 0x8397D2C6, 0xC7D39682, 0x4F5B1E0A, 0x5E4A0F1B,
    0x7C682D39, 0x392D687C, 0xB3A7E2F6, 0xA7B3F6E2, 0x8E9ADFCB, 0xDCC88D99, 0x786C293D, 0x30246175,
    0xA1B5F0E4, 0x8296D3C7, 0xC5D19480, 0x4A5E1B0F, 0x55410410, 0x6B7F3A2E, 0x17034652, 0xEFFBBEAA,
    0x1F0B4E5A, 0xFFEBAEBA, 0x3F2B6E7A, 0xBFABEEFA, 0xBEAAEFFB, 0xBCA8EDF9, 0xB9ADE8FC, 0xB2A6E3F7,
    0xA5B1F4E0, 0x8B9FDACE, 0xD7C38692, 0x6F7B3E2A, 0x1E0A4F5B, 0xFDE9ACB8, 0x3A2E6B7F, 0xB4A0E5F1,
};

struct alignas(32) VectorBytes {
    uint8_t b[32];
};

// The byte shuffle that moves old word t of row j to its new place: output
// byte n of each lane takes byte 8 ((n / 8) ^ a) + ((n % 8) - RHO[j]) mod 8,
// with a = ALPHA of the new word. A shuffle moves whole bytes, so both
// nibbles of each byte go along.
struct MoveMasks {
    VectorBytes m[kRows][4];
};

constexpr MoveMasks make_move_masks() {
    MoveMasks t{};
    for (int j = 0; j < kRows; ++j) {
        for (int w = 0; w < 4; ++w) {
            const int a = kAlpha[j][kPi[j][w]];
            for (int n = 0; n < 32; ++n) {
                const int in_lane = n % 16;
                t.m[j][w].b[n] = static_cast<uint8_t>(8 * ((in_lane / 8) ^ a) + (in_lane % 8 - kRho[j] + 8) % 8);
            }
        }
    }
    return t;
}
constexpr MoveMasks kMoveMasks = make_move_masks();

// Word 0 of round i's constant state, each digit in both lanes and, for the
// packed form, in both nibbles of its byte: all states take it at once.
struct RoundConstants {
    VectorBytes rc[40];
};

constexpr RoundConstants make_round_constants(int per_digit) {
    RoundConstants p{};
    for (int i = 0; i < 40; ++i) {
        for (int d = 0; d < 8; ++d) {
            const int digit = static_cast<int>((kRc[i] >> (28 - 4 * d)) & 0xF);
            p.rc[i].b[d] = p.rc[i].b[16 + d] = static_cast<uint8_t>(digit * per_digit);
        }
    }
    return p;
}
// Indexed by `packed`.
constexpr RoundConstants kRoundConstants[2] = {make_round_constants(1), make_round_constants(0x11)};

// ---- The forms by word position ---------------------------------------------

// Word k of the form's states in w[k]. Plain (two states): lane 0 holds
// word k of state a, lane 1 that of b, a nibble a byte. Packed (four
// states): lane 0 holds it for a (low nibbles) and b (high), lane 1 for c
// and d.
struct Words {
    vec w[kWords];
};

template <bool packed>
constexpr size_t kStates = packed ? 4 : 2;

struct Constants {
    vec low;      // S_BOX_4, for the low nibbles
    vec high;     // S_BOX_4 moved up a nibble, for the high ones
    vec nibbles;  // 0x0F in every byte
};

QL_INLINE Constants load_constants() {
    const vec low = ql::load(ql_sbox256);
    // Every entry is below 16, so no bit crosses into the next byte.
    return Constants{low, _mm256_slli_epi16(low, 4), ql::nibble_mask()};
}

QL_INLINE vec low_nibbles(vec x, vec nibbles) { return ql::andv(x, nibbles); }
QL_INLINE vec high_nibbles(vec x, vec nibbles) { return ql::andv(_mm256_srli_epi16(x, 4), nibbles); }

// S-layer. Plain: every byte is below 16, one shuffle. Packed: each nibble
// looked up on its own, its index cut to the nibble, since the shuffle
// writes zero where the index byte's top bit is set.
template <bool packed>
QL_INLINE vec s_layer(vec x, const Constants &c) {
    if (!packed) {
        return ql::shuffle(c.low, x);
    }
    const vec low = ql::shuffle(c.low, low_nibbles(x, c.nibbles));
    const vec high = ql::shuffle(c.high, high_nibbles(x, c.nibbles));
    return ql::orv(low, high);
}

// S-layer, linear layer and word move of the ten words at position t, read
// from `s` and written to their new places in `n`. The linear layer is the
// one of fast/round.h (25 XORs through pair, triple and five-row sums), written
// in the order that keeps the fewest vectors live: each S-layer result just
// before its first use, each new row moved and stored as soon as it is made.
// So the ten rows, their sums and the constants fit the 16 registers.
template <bool packed, int t>
QL_INLINE void quarter_round(Words &n, const Words &s, const Constants &c) {
    const auto sub = [&](int j) { return s_layer<packed>(s.w[4 * j + t], c); };
    // Row 5 is neither moved nor turned.
    const auto put = [&](int j, vec x) {
        n.w[4 * j + kPi[j][t]] = j == 5 ? x : ql::shuffle(x, ql::load(kMoveMasks.m[j][t].b));
    };
    // Pair sums A(i) = r(i) ^ r(i+5); r(i+5) is used nowhere else.
    vec r[5], a[5];
    for (int i = 0; i < 5; ++i) {
        r[i] = sub(i);
        a[i] = ql::xorv(r[i], sub(i + 5));
    }
    // Triple sums B(i) = r(i) ^ A(i+1), then five-row sums C(i) = B(i) ^ A(i+3).
    vec b[5], f[5];
    for (int i = 0; i < 5; ++i) {
        b[i] = ql::xorv(r[i], a[(i + 1) % 5]);
    }
    for (int i = 0; i < 5; ++i) {
        f[i] = ql::xorv(b[i], a[(i + 3) % 5]);
    }
    // Each new row of six terms, then the row of five made from it.
    const vec l5 = ql::xorv(b[4], f[1]);
    put(5, l5);
    put(4, ql::xorv(f[2], l5));
    const vec l6 = ql::xorv(b[2], f[4]);
    put(6, l6);
    put(3, ql::xorv(f[0], l6));
    const vec l7 = ql::xorv(b[1], f[3]);
    put(7, l7);
    put(2, ql::xorv(f[4], l7));
    const vec l8 = ql::xorv(b[0], f[2]);
    put(8, l8);
    put(1, ql::xorv(f[3], l8));
    const vec l9 = ql::xorv(b[3], f[0]);
    put(9, l9);
    put(0, ql::xorv(f[1], l9));
}

template <bool packed>
QL_INLINE void round(Words &n, const Words &s, const Constants &c, const VectorBytes &rc) {
    quarter_round<packed, 0>(n, s, c);
    quarter_round<packed, 1>(n, s, c);
    quarter_round<packed, 2>(n, s, c);
    quarter_round<packed, 3>(n, s, c);
    n.w[0] = ql::xorv(n.w[0], ql::load(rc.b));
}

// 40 rounds, two per pass: from `s` into `spare` and back.
template <bool packed>
QL_INLINE void permutation(Words &s, Words &spare, const Constants &c) {
    const VectorBytes *const rcs = kRoundConstants[packed].rc;
#pragma GCC unroll 1
    for (const VectorBytes *rc = rcs; rc != rcs + 40; rc += 2) {
        round<packed>(spare, s, c, rc[0]);
        round<packed>(s, spare, c, rc[1]);
    }
}

QL_INLINE vec loadu128(const uint8_t *p) {
    return _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

// 16 bytes of x in lane 0 and 16 bytes of y in lane 1.
QL_INLINE vec load_lanes(const uint8_t *x, const uint8_t *y) {
    return _mm256_inserti128_si256(loadu128(x), _mm_loadu_si128(reinterpret_cast<const __m128i *>(y)), 1);
}

QL_INLINE void store_lane(uint8_t *p, __m128i x) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), x); }

// Word k of the states in the one-state form (bytes 16 k .. 16 k + 15 there),
// cut to their nibbles: a damaged or crafted byte of 16 or more would
// otherwise spill into another state, and one caller's bad hasher must
// never reach another's.
template <bool packed>
QL_INLINE vec load_word(uint8_t *const *state, int k, vec nibbles) {
    if (!packed) {
        return low_nibbles(load_lanes(state[0] + 16 * k, state[1] + 16 * k), nibbles);
    }
    const vec ac = load_lanes(state[0] + 16 * k, state[2] + 16 * k);
    const vec bd = load_lanes(state[1] + 16 * k, state[3] + 16 * k);
    return ql::orv(low_nibbles(ac, nibbles), _mm256_slli_epi16(low_nibbles(bd, nibbles), 4));
}

// Word k back to the states.
template <bool packed>
QL_INLINE void store_word(uint8_t *const *state, int k, vec w, vec nibbles) {
    if (!packed) {
        store_lane(state[0] + 16 * k, _mm256_castsi256_si128(w));
        store_lane(state[1] + 16 * k, _mm256_extracti128_si256(w, 1));
        return;
    }
    const vec low = low_nibbles(w, nibbles), high = high_nibbles(w, nibbles);
    store_lane(state[0] + 16 * k, _mm256_castsi256_si128(low));
    store_lane(state[1] + 16 * k, _mm256_castsi256_si128(high));
    store_lane(state[2] + 16 * k, _mm256_extracti128_si256(low, 1));
    store_lane(state[3] + 16 * k, _mm256_extracti128_si256(high, 1));
}

// 16 bytes of each message (two words) into w[2 q], w[2 q + 1]: each message
// byte becomes two nibble bytes, its high nibble first; packed, the bytes of
// a and c share them with those of b and d.
template <bool packed>
QL_INLINE void absorb16(Words &s, const uint8_t *const *in, int q, vec nibbles) {
    vec hi, lo;
    if (!packed) {
        const vec ab = load_lanes(in[0] + 16 * q, in[1] + 16 * q);
        hi = high_nibbles(ab, nibbles);
        lo = low_nibbles(ab, nibbles);
    } else {
        const vec ac = load_lanes(in[0] + 16 * q, in[2] + 16 * q);
        const vec bd = load_lanes(in[1] + 16 * q, in[3] + 16 * q);
        hi = ql::orv(high_nibbles(ac, nibbles), ql::andv(bd, _mm256_slli_epi16(nibbles, 4)));
        lo = ql::orv(low_nibbles(ac, nibbles), _mm256_slli_epi16(low_nibbles(bd, nibbles), 4));
    }
    s.w[2 * q] = ql::xorv(s.w[2 * q], _mm256_unpacklo_epi8(hi, lo));
    s.w[2 * q + 1] = ql::xorv(s.w[2 * q + 1], _mm256_unpackhi_epi8(hi, lo));
}

// The form's two or four states.
template <int R, bool packed>
void absorb_form(uint8_t *const *state, const uint8_t *const *data, size_t blocks) {
    const Constants c = load_constants();
    const uint8_t *in[kStates<packed>];
    for (size_t k = 0; k < kStates<packed>; ++k) {
        in[k] = data[k];
    }
    // The words stay in memory, read and written once a round: the compiler
    // would otherwise hold what it can in registers and move the rest
    // between stack slots at the end of each pass.
    Words buffers[2];
    Words *buffer = buffers;
    __asm__("" : "+r"(buffer));
    Words &s = buffer[0], &spare = buffer[1];
    for (int k = 0; k < kWords; ++k) {
        s.w[k] = load_word<packed>(state, k, c.nibbles);
    }
    for (size_t m = 0; m < blocks; ++m) {
        for (int q = 0; q < R / 16; ++q) {
            absorb16<packed>(s, in, q, c.nibbles);
        }
        for (const uint8_t *&p : in) {
            p += R;
        }
        permutation<packed>(s, spare, c);
    }
    for (int k = 0; k < kWords; ++k) {
        store_word<packed>(state, k, s.w[k], c.nibbles);
    }
    quilo::wipe(buffers, sizeof buffers);
    quilo::avx2::clear_vector_registers_after_copies();
}

// One lane runs the one-state engine; two the plain pair; three the pair and
// then the one-state engine (measured faster than the quad with a lane
// repeated, which costs as much as four); four the packed quad
// (benchmarks/avx2_lanes_compare.cpp).
template <int R>
void absorb_lanes_rate(uint8_t *const *states, const uint8_t *const *data, size_t lanes, size_t blocks) {
    switch (lanes) {
    case 1:
        quilo::engine_avx2.absorb(states[0], data[0], blocks, R);
        break;
    case 2:
        absorb_form<R, false>(states, data, blocks);
        break;
    case 3:
        absorb_form<R, false>(states, data, blocks);
        quilo::engine_avx2.absorb(states[2], data[2], blocks, R);
        break;
    default:
        absorb_form<R, true>(states, data, blocks);
        break;
    }
}

}  // namespace

namespace quilo {
const LaneEngine lanes_avx2 = {
    4, lanes_by_rate<absorb_lanes_rate<192>, absorb_lanes_rate<128>, absorb_lanes_rate<64>>};
}  // namespace quilo
