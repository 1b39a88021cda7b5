// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "command.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quilo_test {

std::string command_output(const std::string &command) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buf[4096];
    size_t n;
    // Reads until fread returns 0, at the end of the output or on a read error.
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) {
        out.append(buf, n);
    }
    // pclose gives the command's wait status, so a nonzero exit fails the test, but the output
    // read is still returned.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

}  // namespace quilo_test
