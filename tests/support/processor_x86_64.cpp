// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "processor.h"

namespace quilo_test {

const std::vector<std::string> &libquilo_engines() {
    static const std::vector<std::string> engines = {"portable", "avx2", "avx512"};
    return engines;
}

bool processor_runs(const std::string &engine) {
    if (engine == "avx2") {
        // Asks the compiler's runtime check of the processor's reported features.
        return __builtin_cpu_supports("avx2");
    }
    if (engine == "avx512") {
        // Counts as runnable only when all four AVX-512 subsets are reported.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    }
    // Portable runs anywhere; any other name is false.
    return engine == "portable";
}

}  // namespace quilo_test
