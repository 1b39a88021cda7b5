// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// libquilo's avx2 engine as it was before its round stopped copying the
// state: the reference that avx2_round_compare times the engine against.
#ifndef QUILO_BENCH_AVX2_COPYING_ENGINE_H
#define QUILO_BENCH_AVX2_COPYING_ENGINE_H

#include "engine.h"

namespace quilo_bench {

// Needs AVX2, as the avx2 engine does.
extern const quilo::Engine engine_avx2_copying;

}  // namespace quilo_bench

#endif  // QUILO_BENCH_AVX2_COPYING_ENGINE_H
