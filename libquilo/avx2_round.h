// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx2 engine's round and permutation: the fast library's S-layer and
// linear layer, a word move of its own on words in per-position layouts,
// and every loop that indexes the state unrolled by pragma. g++ at -O2 leaves such loops rolled, and a state
// indexed by a loop counter has to live in memory: the round then loads and
// stores every row, on top of its spills. Unrolled, each compiler holds the
// state in vector values at -O2 as at -O3. Included only by the avx2 engine.
#ifndef QUILO_LIBQUILO_AVX2_ROUND_H
#define QUILO_LIBQUILO_AVX2_ROUND_H

#include "nibble_form.h"
#include "round.h"
#include "word_move_tables.h"

namespace quilo {
namespace avx2 {

// Per-position layouts: the linear layer XORs only words of one position
// (the same lane of the same vector of every row), so each position may
// keep its words in a byte order of its own, and the word move only has to
// correct the difference. Each position keeps its lane and has its halves
// swapped and turned by a fixed amount (kLayout): of all such choices, the
// cheapest in operations that needs no vpermd, which AMD's cores split in
// two. The word move then takes 22 operations a round (14 byte shuffles,
// 8 lane exchanges; rows 0 and 5 take none) where the plain form takes 26
// from clang and 34 as written there (row 1 and 2 as shifts). Position 0,
// where the round constant goes and the message begins, stays plain. The
// state keeps the plain form between calls: it is converted on entry to and
// exit from a run of rounds, and each message block on the way in.
namespace lay {

// Word move of the permutation: PI, ALPHA per word, RHO per row.
constexpr int pi(int j, int t) { return word_move::kPi[4 * j + t]; }
constexpr int alpha(int j, int t) { return word_move::kAlpha[4 * j + t] ? 1 : 0; }
using word_move::kRho;

// Where each word position lives (vector of the row, lane) and how it is
// laid out there: halves swapped, then each half turned right by `turn`
// nibbles. Any one shift of all turns, or flip of all swaps, costs the same.
struct Layout {
    int vector, lane, swap, turn;
};
constexpr Layout kLayout[4] = {{0, 0, 0, 0}, {0, 1, 0, 4}, {1, 0, 1, 4}, {1, 1, 1, 0}};

constexpr int position_at(int vector, int lane) {
    for (int q = 0; q < 4; ++q) {
        if (kLayout[q].vector == vector && kLayout[q].lane == lane) {
            return q;
        }
    }
    return -1;
}

// Byte b of a word with halves swapped by `swap` and turned right by `turn`
// nibbles comes from this byte of the unmoved word.
constexpr int moved_from(int b, int swap, int turn) { return 8 * ((b / 8) ^ swap) + (b % 8 - turn + 8) % 8; }
// And the unmoved byte m lands here.
constexpr int moved_to(int m, int swap, int turn) { return 8 * ((m / 8) ^ swap) + (m % 8 + turn) % 8; }

// A byte map of one vector: byte i takes byte idx[i] (0 .. 31) of its source.
struct Map {
    int idx[32];
};

// Word move of row j in layouts, the new vector `v`: its source is the old
// vector of the row `source_vector(j, v)`.
constexpr int source_vector(int j, int v) { return kLayout[pi(j, position_at(v, 0))].vector; }

constexpr Map move_map(int j, int v) {
    Map m{};
    for (int l = 0; l < 2; ++l) {
        const int t = position_at(v, l), p = pi(j, t);
        const Layout lt = kLayout[t], lp = kLayout[p];
        for (int b = 0; b < 16; ++b) {
            const int plain_new = moved_from(b, lt.swap, lt.turn);
            const int plain_old = moved_from(plain_new, alpha(j, t), kRho[j]);
            m.idx[16 * l + b] = 16 * lp.lane + moved_to(plain_old, lp.swap, lp.turn);
        }
    }
    return m;
}
}  // namespace lay

namespace lay {
struct Bytes {
    uint8_t b[32];
};

// The op for a constant byte map of one source vector, chosen at compile
// time: nothing, a dword shuffle within lanes, a lane exchange, a qword
// permutation, a byte shuffle within lanes, or lane exchange and byte shuffle.
template <class M>
struct Apply {
    static constexpr Map m = M::map;
    static constexpr bool identity() {
        for (int i = 0; i < 32; ++i) {
            if (m.idx[i] != i) {
                return false;
            }
        }
        return true;
    }
    // Granularity g bytes: every g-byte element moves whole.
    static constexpr bool whole(int g) {
        for (int i = 0; i < 32; ++i) {
            if (m.idx[i] % g != i % g || m.idx[i] / g != m.idx[i - i % g] / g) {
                return false;
            }
        }
        return true;
    }
    static constexpr bool in_lanes() {
        for (int i = 0; i < 32; ++i) {
            if (m.idx[i] / 16 != i / 16) {
                return false;
            }
        }
        return true;
    }
    static constexpr bool lanes_swapped() {
        for (int i = 0; i < 32; ++i) {
            if (m.idx[i] / 16 == i / 16) {
                return false;
            }
        }
        return true;
    }
    static constexpr bool same_dwords_in_lanes() {
        for (int i = 0; i < 16; ++i) {
            if (m.idx[i] + 16 != m.idx[i + 16]) {
                return false;
            }
        }
        return true;
    }
    static constexpr int dword_imm() {
        return (m.idx[0] / 4) | (m.idx[4] / 4) << 2 | (m.idx[8] / 4) << 4 | (m.idx[12] / 4) << 6;
    }
    static constexpr int qword_imm() {
        return (m.idx[0] / 8) | (m.idx[8] / 8) << 2 | (m.idx[16] / 8) << 4 | (m.idx[24] / 8) << 6;
    }
    static constexpr Bytes lane_bytes() {
        Bytes r{};
        for (int i = 0; i < 32; ++i) r.b[i] = static_cast<uint8_t>(m.idx[i] % 16);
        return r;
    }
    alignas(32) static constexpr Bytes mask = lane_bytes();

    // One vpshufb with the mask in memory, as written: clang otherwise turns
    // some masks into two word shuffles.
    static QL_INLINE ql::vec byte_shuffle(ql::vec x) {
        ql::vec r;
        __asm__("vpshufb %2, %1, %0" : "=x"(r) : "x"(x), "m"(mask));
        return r;
    }

    // vperm2i128 as written: clang makes it vpermq, two operations on AMD's
    // cores (Zen 3 to 5) against one.
    static QL_INLINE ql::vec lane_swap(ql::vec x) {
        ql::vec r;
        __asm__("vperm2i128 $1, %1, %1, %0" : "=x"(r) : "x"(x));
        return r;
    }

    static QL_INLINE ql::vec on(ql::vec x) {
        if constexpr (identity()) {
            return x;
        } else if constexpr (whole(4) && in_lanes() && same_dwords_in_lanes()) {
            return _mm256_shuffle_epi32(x, dword_imm());
        } else if constexpr (lanes_swapped() && whole(16)) {
            return lane_swap(x);
        } else if constexpr (whole(8)) {
            return _mm256_permute4x64_epi64(x, qword_imm());
        } else if constexpr (in_lanes()) {
            return byte_shuffle(x);
        } else {
            static_assert(lanes_swapped(), "a word move keeps or exchanges whole lanes");
            return byte_shuffle(lane_swap(x));
        }
    }
};

template <int j, int v>
struct MoveMap {
    static constexpr Map map = move_map(j, v);
};

// Conversions of one row (two vectors a, b) between the plain form (word
// 2m + l of the row in lane l of vector m) and the layouts. Each new vector
// gathers its two lanes (idx 0 .. 63 over a then b), then shuffles bytes.
struct Map2 {
    int idx[32];
};

constexpr Map2 to_layout_map(int v) {
    Map2 m{};
    for (int l = 0; l < 2; ++l) {
        const int q = position_at(v, l);
        for (int b = 0; b < 16; ++b) {
            m.idx[16 * l + b] = 16 * q + moved_from(b, kLayout[q].swap, kLayout[q].turn);
        }
    }
    return m;
}

constexpr Map2 to_plain_map(int v) {
    Map2 m{};
    for (int l = 0; l < 2; ++l) {
        const Layout lq = kLayout[2 * v + l];
        for (int b = 0; b < 16; ++b) {
            m.idx[16 * l + b] = 32 * lq.vector + 16 * lq.lane + moved_to(b, lq.swap, lq.turn);
        }
    }
    return m;
}

template <class M>
struct Gather {
    static constexpr Map2 m = M::map;
    static constexpr Bytes lane_bytes() {
        Bytes r{};
        for (int i = 0; i < 32; ++i) r.b[i] = static_cast<uint8_t>(m.idx[i] % 16);
        return r;
    }
    static constexpr bool plain_bytes() {
        for (int i = 0; i < 32; ++i) {
            if (m.idx[i] % 16 != i % 16) {
                return false;
            }
        }
        return true;
    }
    alignas(32) static constexpr Bytes mask = lane_bytes();
    static QL_INLINE ql::vec on(ql::vec a, ql::vec b) {
        const ql::vec g = _mm256_permute2x128_si256(a, b, m.idx[0] / 16 | (m.idx[16] / 16) << 4);
        if constexpr (plain_bytes()) {
            return g;
        } else {
            return ql::shuffle(g, ql::load(mask.b));
        }
    }
};

template <int v>
struct ToLayout {
    static constexpr Map2 map = to_layout_map(v);
};
template <int v>
struct ToPlain {
    static constexpr Map2 map = to_plain_map(v);
};

// Row conversions in place.
QL_INLINE void to_layout(ql::vec &a, ql::vec &b) {
    const ql::vec x = Gather<ToLayout<0>>::on(a, b), y = Gather<ToLayout<1>>::on(a, b);
    a = x;
    b = y;
}
QL_INLINE void to_plain(ql::vec &a, ql::vec &b) {
    const ql::vec x = Gather<ToPlain<0>>::on(a, b), y = Gather<ToPlain<1>>::on(a, b);
    a = x;
    b = y;
}
}  // namespace lay


// The state may sit at any address (engine.h): unaligned moves, which cost
// nothing more when it happens to be aligned.
QL_INLINE void load_state(ql::State &s, const uint8_t *state) {
#pragma GCC unroll 20
    for (int m = 0; m < ql::kStateVectors; ++m) {
        s.v[m] = ql::loadu(state + 32 * m);
    }
#pragma GCC unroll 10
    for (int j = 0; j < 10; ++j) {
        lay::to_layout(s.v[2 * j], s.v[2 * j + 1]);
    }
}

QL_INLINE void store_state(uint8_t *state, ql::State &s) {
#pragma GCC unroll 10
    for (int j = 0; j < 10; ++j) {
        lay::to_plain(s.v[2 * j], s.v[2 * j + 1]);
    }
#pragma GCC unroll 20
    for (int m = 0; m < ql::kStateVectors; ++m) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(state + 32 * m), s.v[m]);
    }
}

// XORs one block of `groups` x 32 bytes into V0 .. V(2 groups - 1).
template <int groups>
QL_INLINE void absorb_block(ql::State &s, const uint8_t *block, ql::vec nibbles) {
#pragma GCC unroll 6
    for (int p = 0; p < groups; ++p) {
        ql::vec first, second;
        ql::expand32(block + 32 * p, nibbles, first, second);
        lay::to_layout(first, second);
        s.v[2 * p] = ql::xorv(s.v[2 * p], first);
        s.v[2 * p + 1] = ql::xorv(s.v[2 * p + 1], second);
    }
}

// Word move of row j of vector `half`, in layouts, into the new vector of
// the row that takes it.
template <int half, int j>
QL_INLINE void move(ql::State &n, const ql::vec r[10]) {
    constexpr int to = lay::source_vector(j, 0) == half ? 0 : 1;
    n.v[2 * j + to] = lay::Apply<lay::MoveMap<j, to>>::on(r[j]);
}

// S-layer, linear layer and word move of one half of `s`, into `n`.
template <int half>
QL_INLINE void unrolled_half_round(ql::State &n, const ql::State &s, const ql::Constants &c) {
    ql::vec r[10];
#pragma GCC unroll 10
    for (int j = 0; j < 10; ++j) {
        r[j] = ql::s_layer(s.v[2 * j + half], c);
    }
    ql::linear_layer(r);
    move<half, 0>(n, r);
    move<half, 1>(n, r);
    move<half, 2>(n, r);
    move<half, 3>(n, r);
    move<half, 4>(n, r);
    move<half, 5>(n, r);
    move<half, 6>(n, r);
    move<half, 7>(n, r);
    move<half, 8>(n, r);
    move<half, 9>(n, r);
}

// One round from `from` into `to`; rc points at ql_rc256[i] for round i.
QL_INLINE void round_into(ql::State &to, const ql::State &from, const ql::Constants &c, const uint8_t *rc) {
    unrolled_half_round<0>(to, from, c);
    unrolled_half_round<1>(to, from, c);
    ql::add_round_constant(to, rc);
}

// The 40-round permutation of `s`, with `n` as room for the state between
// rounds. The fast library's round builds its output in a state of its own
// and assigns it back, 640 bytes copied every round wherever the compiler
// keeps the state in memory. Here the two states take turns, two rounds a
// pass (40 is even, so the result lands in `s`), and no round copies. The
// loop stays rolled, so each copy of it stays small.
QL_INLINE void p40(ql::State &s, ql::State &n, const ql::Constants &c) {
#pragma GCC unroll 1
    for (const uint8_t(*rc)[32] = ql_rc256; rc != ql_rc256 + 40; rc += 2) {
        round_into(n, s, c, rc[0]);
        round_into(s, n, c, rc[1]);
    }
}

}  // namespace avx2
}  // namespace quilo

#endif  // QUILO_LIBQUILO_AVX2_ROUND_H
