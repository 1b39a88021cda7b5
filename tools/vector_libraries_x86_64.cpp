// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include <stdio.h>

#include "vector_libraries.h"

namespace quilosum {

bool vector_library_runs(const char *name) {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") != 0) {
        return true;
    }
    fprintf(stderr, "quilosum: the %s library needs a processor with AVX2; use --impl ref\n", name);
    return false;
}

bool report_library_built(const char *) { return true; }

}  // namespace quilosum
