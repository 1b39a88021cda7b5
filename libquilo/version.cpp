// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The library's version, from the one place it is written: the CMake
// project (QUILO_VERSION comes from its PROJECT_VERSION).
#include "quilo_hasher.h"

const char *quilo_version(void) { return QUILO_VERSION; }
