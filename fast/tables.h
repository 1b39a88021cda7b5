// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Constant tables of the fast library, 32 bytes per vector, 32-byte aligned
// so that every one of them is a single aligned vector load.
#ifndef QUILO_FAST_TABLES_H
#define QUILO_FAST_TABLES_H

#include <stdint.h>

// Round constants in nibble form: entry i is the state vector V0 of a state
// whose only set bits are RC[i] << 32, one hexadecimal digit per byte.
extern const uint8_t ql_rc256[40][32];

// The 4-bit S-box in both 128-bit lanes, the table of the S-layer shuffle.
extern const uint8_t ql_sbox256[32];

// Word-move masks: swap the halves of a word (where the row's ALPHA says so)
// and rotate each half right by RHO nibbles, in one byte shuffle per vector.
extern const uint8_t ql_move_row0[32];
extern const uint8_t ql_move_row3[32];
extern const uint8_t ql_move_row4[32];
extern const uint8_t ql_move_row6[32];
extern const uint8_t ql_move_row7[32];
extern const uint8_t ql_move_row8[32];
extern const uint8_t ql_move_row9[32];

// Packing masks: gather the odd (low) or even (high) nibble bytes of each
// word into the first eight bytes of its lane, zeros after them.
extern const uint8_t ql_pack_lo256[32];
extern const uint8_t ql_pack_hi256[32];

#endif  // QUILO_FAST_TABLES_H
