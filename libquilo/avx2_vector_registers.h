// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The end of an AVX2 engine call: its vector registers cleared. Included
// only by the files built with -mavx2.
#ifndef QUILO_LIBQUILO_AVX2_VECTOR_REGISTERS_H
#define QUILO_LIBQUILO_AVX2_VECTOR_REGISTERS_H

#include <immintrin.h>

#include "dispatch.h"
#include "engine.h"

namespace quilo {
namespace avx2 {

// The last instructions of an engine call leave state and message bytes in
// the vector registers, and the caller's next lazy symbol binding would
// save them all to its stack: vzeroall zeroes the sixteen of AVX2.
inline __attribute__((always_inline)) void clear_vector_registers() { _mm256_zeroall(); }

// On a processor with AVX-512 the C library copies in ymm16-31: the
// message's tail, copied into the padded block just before the last absorb,
// stays there. So absorb zeroes those too, by code built for AVX-512.
inline __attribute__((always_inline)) void clear_vector_registers_after_copies() {
    _mm256_zeroall();
    if (has_upper_vector_registers()) {
        clear_upper_vector_registers();
    }
}

}  // namespace avx2
}  // namespace quilo

#endif  // QUILO_LIBQUILO_AVX2_VECTOR_REGISTERS_H
