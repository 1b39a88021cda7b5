// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Linear layer: each new row is the XOR of five or six old rows.
#ifndef QUILO_BENCH_LINEAR_LAYER_H
#define QUILO_BENCH_LINEAR_LAYER_H

#include "simd.h"

// One half of the state: r[j] is the low vector (or the high vector) of
// row j, and l[j] receives the new one. Words at different row positions
// never mix, so the two halves are independent. Shared partial sums bring
// the 45 XORs of the row table down to 25.
QB_INLINE void linear_half(const vec256 r[10], vec256 l[10]) {
    // Pairs a(i) = r(i) ^ r(i+5).
    const vec256 a0 = xorv(r[0], r[5]), a1 = xorv(r[1], r[6]), a2 = xorv(r[2], r[7]),
                 a3 = xorv(r[3], r[8]), a4 = xorv(r[4], r[9]);
    // Triples b(i) = r(i) ^ a(i+1).
    const vec256 b0 = xorv(r[0], a1), b1 = xorv(r[1], a2), b2 = xorv(r[2], a3),
                 b3 = xorv(r[3], a4), b4 = xorv(r[4], a0);
    // Five-row sums c(i) = b(i) ^ a(i+3).
    const vec256 c0 = xorv(b0, a3), c1 = xorv(b1, a4), c2 = xorv(b2, a0), c3 = xorv(b3, a1),
                 c4 = xorv(b4, a2);
    // Rows 5 .. 9 take six old rows, rows 0 .. 4 five.
    l[5] = xorv(b4, c1);
    l[6] = xorv(b2, c4);
    l[7] = xorv(b1, c3);
    l[8] = xorv(b0, c2);
    l[9] = xorv(b3, c0);
    l[0] = xorv(c1, l[9]);
    l[1] = xorv(c3, l[8]);
    l[2] = xorv(c4, l[7]);
    l[3] = xorv(c0, l[6]);
    l[4] = xorv(c2, l[5]);
}

#endif  // QUILO_BENCH_LINEAR_LAYER_H
