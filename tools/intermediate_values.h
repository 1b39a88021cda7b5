// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The intermediate-value files of tests/kat: every state one block of the
// empty message and of "abc" passes through, for people writing another
// implementation who need more than final digests.
#ifndef QUILO_TOOLS_INTERMEDIATE_VALUES_H
#define QUILO_TOOLS_INTERMEDIATE_VALUES_H

#include <string>

// Writes IntermediateValues_512.txt, _768.txt and _1024.txt into `dir` from
// the reference library's own steps. Returns false on a write error.
bool write_intermediate_values(const std::string &dir);

#endif  // QUILO_TOOLS_INTERMEDIATE_VALUES_H
