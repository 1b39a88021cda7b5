// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// S-layer: every nibble of the state through the 4-bit S-box.
#ifndef QUILO_BENCH_S_LAYER_H
#define QUILO_BENCH_S_LAYER_H

#include "simd.h"

// Each state byte holds one nibble (0 .. 15), so one in-lane table look-up
// substitutes 32 nibbles at a time and reads no memory indexed by the state.
QB_INLINE vec256 s_box(vec256 x, vec256 sbox) { return lookup(sbox, x); }

#endif  // QUILO_BENCH_S_LAYER_H
