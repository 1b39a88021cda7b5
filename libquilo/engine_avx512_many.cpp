// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The avx512 engine's multi-state form: up to four states in lockstep.
//
// One state runs a round in about 19 cycles, bound by the dependency chain
// S-layer -> linear layer -> word move while the shuffle ports sit half
// idle. The linear layer, the word move and the round constant are bitwise
// or whole-byte operations, so two states held in the low and the high
// nibble of each byte ("packed", pk2) share all of them; only the S-layer
// works per nibble. Two packed pairs (pk4) hold four states in 20 registers,
// where four plain states (40 rows) would not fit the 32; the two pairs'
// chains interleave and fill the ports.
//
// Lanes: 1 runs the one-state round; 2 one packed pair; 3 and 4 two pairs,
// a missing fourth lane repeating lane 0 and being dropped. The choice
// depends on the number of lanes only, never on data.
#include <immintrin.h>

#include "avx512_round.h"
#include "engine.h"
#include "wipe.h"

namespace {

using namespace quilo::avx512;

// ---- The packed form --------------------------------------------------------

// S_BOX_4 repeated through all 64 table bytes, so that vpermb, which reads six
// index bits, sees only the nibble below them; and the same moved up a nibble.
struct PackedSbox {
    uint8_t low[64];
    uint8_t high[64];
};

constexpr PackedSbox make_packed_sbox() {
    PackedSbox t{};
    for (int i = 0; i < 64; ++i) {
        t.low[i] = kSbox[i % 16];
        t.high[i] = static_cast<uint8_t>(kSbox[i % 16] << 4);
    }
    return t;
}
alignas(64) constexpr PackedSbox kPackedSbox = make_packed_sbox();

// The round constants with each digit in both nibbles, for both states of a pair.
struct PackedRoundConstants {
    RoundConstantRow rc[40];
};

constexpr PackedRoundConstants make_packed_round_constants() {
    PackedRoundConstants p{};
    for (int i = 0; i < 40; ++i) {
        for (int d = 0; d < 8; ++d) {
            p.rc[i].digits[d] = static_cast<uint8_t>(kRoundConstants[i].digits[d] * 0x11);
        }
    }
    return p;
}
alignas(64) constexpr PackedRoundConstants kPackedRoundConstants = make_packed_round_constants();

struct PackedConstants {
    Row low, high;     // kPackedSbox
    Row move[kRows];   // kWordMove; move[5] is never used
};

QA_INLINE PackedConstants load_packed_constants() {
    PackedConstants c;
    c.low = load_row(kPackedSbox.low);
    c.high = load_row(kPackedSbox.high);
    for (int j = 0; j < kRows; ++j) {
        c.move[j] = load_row(kWordMove[j]);
    }
    return c;
}

// S-layer on both nibbles: the low one looked up as it stands (vpermb reads
// the index bits below 6 only, and the table repeats every 16), the high one
// after a shift down by 4 within 16-bit words, which brings in bits of the
// next byte above bit 3 only.
QA_INLINE Row packed_s_layer(Row x, const PackedConstants &c) {
    const Row low = _mm512_permutexvar_epi8(x, c.low);
    const Row high = _mm512_permutexvar_epi8(_mm512_srli_epi16(x, 4), c.high);
    return _mm512_or_si512(low, high);
}

// One round on P packed pairs; the pairs' operations are independent, and
// written side by side so that the scheduler interleaves them.
template <int P>
QA_INLINE void packed_round(Rows (&s)[P], const PackedConstants &c, const RoundConstantRow &rc) {
    Row sub[P][kRows], mixed[P][kRows];
    const Row k = round_constant(rc);
    for (int j = 0; j < kRows; ++j) {
        for (int p = 0; p < P; ++p) {
            sub[p][j] = packed_s_layer(s[p].r[j], c);
        }
    }
    for (int p = 0; p < P; ++p) {
        linear_layer(sub[p], k, mixed[p]);
    }
    for (int j = 0; j < kRows; ++j) {
        for (int p = 0; p < P; ++p) {
            s[p].r[j] = j == 5 ? mixed[p][j] : word_move(mixed[p][j], c.move[j]);
        }
    }
}

template <int P>
QA_INLINE void packed_permutation(Rows (&s)[P], const PackedConstants &c) {
#pragma GCC unroll 1
    for (int i = 0; i < 40; ++i) {
        packed_round<P>(s, c, kPackedRoundConstants.rc[i]);
    }
}

// Nibble bytes (below 16) of two states into one packed row, and back.
QA_INLINE Row pack(Row low, Row high) { return _mm512_or_si512(low, _mm512_slli_epi16(high, 4)); }
QA_INLINE Row low_nibbles(Row x) { return _mm512_and_si512(x, _mm512_set1_epi8(0x0F)); }
QA_INLINE Row high_nibbles(Row x) { return low_nibbles(_mm512_srli_epi16(x, 4)); }

// A state row from the caller's hasher, cut to its nibbles: a damaged or
// crafted byte of 16 or more would otherwise spill into the other state of
// its pair (the shift carries into the next byte, the OR into the high
// nibble), and one caller's bad hasher must never reach another's.
QA_INLINE Row load_state_nibbles(const uint8_t *p) { return low_nibbles(load_state_row(p)); }

// `lanes` (2 .. 2 P) states in P packed pairs: lane 2 p in the low nibbles
// of pair p, lane 2 p + 1 in the high ones. Lanes past `lanes` repeat lane 0
// and are never stored.
template <int R, int P>
void absorb_packed(uint8_t *const *states, const uint8_t *const *data, size_t lanes, size_t blocks) {
    const PackedConstants c = load_packed_constants();
    uint8_t *state[2 * P];
    const uint8_t *in[2 * P];
    for (size_t k = 0; k < 2 * P; ++k) {
        state[k] = states[k < lanes ? k : 0];
        in[k] = data[k < lanes ? k : 0];
    }
    Rows s[P];
    for (int p = 0; p < P; ++p) {
        for (int j = 0; j < kRows; ++j) {
            s[p].r[j] = pack(load_state_nibbles(state[2 * p] + 64 * j), load_state_nibbles(state[2 * p + 1] + 64 * j));
        }
    }
    for (size_t m = 0; m < blocks; ++m) {
        for (int p = 0; p < P; ++p) {
            for (int j = 0; j < R / 32; ++j) {
                const Row words = pack(expand32(in[2 * p] + 32 * j), expand32(in[2 * p + 1] + 32 * j));
                s[p].r[j] = xor2(s[p].r[j], words);
            }
        }
        for (size_t k = 0; k < 2 * P; ++k) {
            in[k] += R;
        }
        packed_permutation<P>(s, c);
    }
    for (int p = 0; p < P; ++p) {
        for (int j = 0; j < kRows; ++j) {
            store_state_row(state[2 * p] + 64 * j, low_nibbles(s[p].r[j]));
            if (static_cast<size_t>(2 * p + 1) < lanes) {
                store_state_row(state[2 * p + 1] + 64 * j, high_nibbles(s[p].r[j]));
            }
        }
    }
    quilo::wipe(s, sizeof s);
    clear_vector_registers();
}

// One lane: the one-state round.
template <int R>
void absorb_one(uint8_t *state, const uint8_t *data, size_t blocks) {
    const Constants c = load_constants();
    Rows s;
    for (int j = 0; j < kRows; ++j) {
        s.r[j] = load_state_row(state + 64 * j);
    }
    for (size_t m = 0; m < blocks; ++m, data += R) {
        for (int j = 0; j < R / 32; ++j) {
            s.r[j] = xor2(s.r[j], expand32(data + 32 * j));
        }
        permutation(s, c);
    }
    for (int j = 0; j < kRows; ++j) {
        store_state_row(state + 64 * j, s.r[j]);
    }
    quilo::wipe(&s, sizeof s);
    clear_vector_registers();
}

template <int R>
void absorb_lanes_rate(uint8_t *const *states, const uint8_t *const *data, size_t lanes, size_t blocks) {
    switch (lanes) {
    case 1:
        absorb_one<R>(states[0], data[0], blocks);
        break;
    case 2:
        absorb_packed<R, 1>(states, data, lanes, blocks);
        break;
    default:
        absorb_packed<R, 2>(states, data, lanes, blocks);
        break;
    }
}

}  // namespace

namespace quilo {
const LaneEngine lanes_avx512 = {
    4, lanes_by_rate<absorb_lanes_rate<192>, absorb_lanes_rate<128>, absorb_lanes_rate<64>>};
}  // namespace quilo
