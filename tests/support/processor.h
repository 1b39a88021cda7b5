// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The engines libquilo may carry in this build, and which of them this
// processor runs, asked independently of the library. One implementation
// per processor family, chosen by CMake.
#ifndef QUILO_TEST_PROCESSOR_H
#define QUILO_TEST_PROCESSOR_H

#include <string>
#include <vector>

namespace quilo_test {

// The engines libquilo may carry, in the order it prefers them, worst first.
const std::vector<std::string> &libquilo_engines();

// Whether this processor runs `engine` (as far as the test can ask).
bool processor_runs(const std::string &engine);

}  // namespace quilo_test

#endif  // QUILO_TEST_PROCESSOR_H
