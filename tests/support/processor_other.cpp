// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "processor.h"

namespace quilo_test {

const std::vector<std::string> &libquilo_engines() {
    static const std::vector<std::string> engines = {"portable"};
    return engines;
}

bool processor_runs(const std::string &engine) { return engine == "portable"; }

}  // namespace quilo_test
