// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The exported reports and the AVX2 gate in front of them. This file is
// built without -mavx2, so nothing here can use a 256-bit instruction; the
// report bodies live in their own AVX2 translation units and run only once
// the gate has let them through.
#include <stdio.h>

#include "internal.h"
#include "quilo_bench.h"

namespace {

// The compiler runtime fills its CPU-feature record when the library is
// loaded; its AVX2 flag is set only when the operating system also saves
// the 256-bit registers.
bool avx2_usable() { return __builtin_cpu_supports("avx2"); }

void refuse() {
    static const char message[] = "AVX2 not supported.\n";
    fwrite(message, 1, sizeof message - 1, stderr);
}

}  // namespace

extern "C" QUILO_API int32_t main_test(void) {
    if (!avx2_usable()) {
        refuse();
        return 1;
    }
    return known_answer_report();
}

extern "C" QUILO_API int32_t mainspeed(void) {
    if (!avx2_usable()) {
        refuse();
        return 1;
    }
    return throughput_report();
}
