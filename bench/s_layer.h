// S-layer: every nibble of the state through the 4-bit S-box.
#ifndef QUILO_BENCH_S_LAYER_H
#define QUILO_BENCH_S_LAYER_H

#include "simd.h"

// Each state byte holds one nibble (0 .. 15), so one in-lane table look-up
// substitutes 32 nibbles at a time and reads no memory indexed by the state.
QB_INLINE void s_layer(vec256 v[20], vec256 sbox) {
    for (int m = 0; m < 20; ++m) {
        v[m] = lookup(sbox, v[m]);
    }
}

#endif  // QUILO_BENCH_S_LAYER_H
