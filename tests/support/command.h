// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The standard output of a shell command, for tests that inspect a built
// library with binutils.
#ifndef QUILO_TEST_COMMAND_H
#define QUILO_TEST_COMMAND_H

#include <string>

namespace quilo_test {

// Runs `command`; fails the current test unless it exits 0.
std::string command_output(const std::string &command);

}  // namespace quilo_test

#endif  // QUILO_TEST_COMMAND_H
