// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "processor.h"

namespace quilo_test {

const std::vector<std::string> &libquilo_engines() {
    static const std::vector<std::string> engines = {"portable", "neon-sha3", "neon"};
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
    return engine == "portable";
}

}  // namespace quilo_test
