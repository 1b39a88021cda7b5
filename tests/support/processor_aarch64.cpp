// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include <asm/hwcap.h>
#include <sys/auxv.h>
#include <sys/prctl.h>

#include "processor.h"

namespace quilo_test {

const std::vector<std::string> &libquilo_engines() {
    static const std::vector<std::string> engines = {"portable", "neon-sha3", "neon", "sve256"};
    return engines;
}

bool processor_runs(const std::string &engine) {
    const unsigned long hwcap = getauxval(AT_HWCAP);
    if (engine == "neon") {
        return (hwcap & HWCAP_ASIMD) != 0;
    }
    if (engine == "neon-sha3") {
        return (hwcap & HWCAP_ASIMD) != 0 && (hwcap & HWCAP_SHA3) != 0;
    }
    if (engine == "sve256") {
        // SVE, with the kernel giving this process 32-byte vectors.
        return (hwcap & HWCAP_ASIMD) != 0 && (hwcap & HWCAP_SVE) != 0 &&
               (prctl(PR_SVE_GET_VL, 0, 0, 0, 0) & PR_SVE_VL_LEN_MASK) == 32;
    }
    return engine == "portable";
}

}  // namespace quilo_test
