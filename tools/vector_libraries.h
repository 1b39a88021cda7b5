// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Whether quilosum may load the two AVX2 libraries (fast and bench): they
// are built for x86-64 only, and run only on a processor with AVX2. One
// implementation per kind of build, chosen by CMake.
#ifndef QUILOSUM_VECTOR_LIBRARIES_H
#define QUILOSUM_VECTOR_LIBRARIES_H

namespace quilosum {

// For --impl fast|bench: true if `name`'s library can run here; otherwise
// prints why and returns false.
bool vector_library_runs(const char *name);

// For --kat and --speed, the benchmark library's reports, which test for
// AVX2 themselves: true if this build has the library; otherwise prints
// why and returns false.
bool report_library_built(const char *option);

}  // namespace quilosum

#endif  // QUILOSUM_VECTOR_LIBRARIES_H
