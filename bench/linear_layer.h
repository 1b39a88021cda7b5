// Linear layer: each new row is the XOR of five or six old rows.
#ifndef QUILO_BENCH_LINEAR_LAYER_H
#define QUILO_BENCH_LINEAR_LAYER_H

#include "simd.h"

// One half of the state: the low vectors (half 0) or the high vectors
// (half 1) of the ten rows. Words at different row positions never mix, so
// the two halves are independent. Shared partial sums bring the 45 XORs of
// the row table down to 25, and since every sum reads only old rows or
// earlier sums, the new rows are written back without a scratch copy.
template <int Half>
QB_INLINE void linear_half(vec256 v[20]) {
    vec256 r[10];
    for (int j = 0; j < 10; ++j) {
        r[j] = v[2 * j + Half];
    }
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
    const vec256 l5 = xorv(b4, c1), l6 = xorv(b2, c4), l7 = xorv(b1, c3), l8 = xorv(b0, c2),
                 l9 = xorv(b3, c0);
    v[0 + Half] = xorv(c1, l9);
    v[2 + Half] = xorv(c3, l8);
    v[4 + Half] = xorv(c4, l7);
    v[6 + Half] = xorv(c0, l6);
    v[8 + Half] = xorv(c2, l5);
    v[10 + Half] = l5;
    v[12 + Half] = l6;
    v[14 + Half] = l7;
    v[16 + Half] = l8;
    v[18 + Half] = l9;
}

QB_INLINE void linear_layer(vec256 v[20]) {
    linear_half<0>(v);
    linear_half<1>(v);
}

#endif  // QUILO_BENCH_LINEAR_LAYER_H
