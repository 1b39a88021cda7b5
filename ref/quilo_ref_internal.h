// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Internal pieces of the reference library: hidden from its export table,
// reachable by the library's own unit tests through the object target.
#ifndef QUILO_REF_INTERNAL_H
#define QUILO_REF_INTERNAL_H

#include <stdint.h>

constexpr int QUILO_STATE_WORDS = 40;

// One round's steps, in the order a round applies them.
void s_layer(uint64_t state[QUILO_STATE_WORDS]);
void apply_L(uint64_t state[QUILO_STATE_WORDS]);
void word_move(uint64_t state[QUILO_STATE_WORDS]);
void add_round_constant(uint64_t state[QUILO_STATE_WORDS], int round);

// Round `round` (0 .. 39) in place, and the whole 40-round permutation.
void quilo_round(uint64_t state[QUILO_STATE_WORDS], int round);
void quilo_p40(uint64_t state[QUILO_STATE_WORDS]);

// The sponge over bit strings; returns 0, -2 (bad hashbitlen) or -3 (the
// padded copy cannot be allocated). Does not check the pointers.
int32_t quilo_hash_bits(const uint8_t *data, uint64_t databitlen,
                        int32_t hashbitlen, uint8_t *digest);

#endif  // QUILO_REF_INTERNAL_H
