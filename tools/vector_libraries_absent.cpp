// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A build for a processor other than x86-64, which has no AVX2 libraries.
#include <stdio.h>

#include "vector_libraries.h"

namespace quilosum {

bool vector_library_runs(const char *name) {
    fprintf(stderr, "quilosum: this build lacks the %s library (it is built for x86-64 only); use --impl ref\n",
            name);
    return false;
}

bool report_library_built(const char *option) {
    fprintf(stderr, "quilosum: this build lacks the bench library that %s runs (it is built for x86-64 only)\n",
            option);
    return false;
}

}  // namespace quilosum
