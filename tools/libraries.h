// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Finding and loading the Quilo libraries that --impl cross-checks, and the
// benchmark library's reports.
#ifndef QUILOSUM_LIBRARIES_H
#define QUILOSUM_LIBRARIES_H

#include <string>

#include "options.h"
#include "quilo.h"
#include "quilo_bench.h"

namespace quilosum {

// One loaded library. The handle stays open for the life of the process.
struct HashLibrary {
    const char *name = nullptr;  // "fast", "bench" or "ref"
    quilo_crypthash_fn crypt_hash = nullptr;
};

// Loads the library that --impl names, for hashing whole inputs with its
// CryptHash (the default, libquilo, is linked in and needs no loading). A
// vector library on a processor without AVX2, or in a build without it, is
// refused rather than run into an illegal instruction. On failure prints the reason and returns
// false.
bool load_hash_library(Impl impl, HashLibrary &lib);

// Looks up one of the benchmark library's two reports ("main_test" or
// "mainspeed", which `option` runs); prints the reason and returns null when
// it cannot.
quilo_report_fn load_report(const char *symbol, const char *option);

}  // namespace quilosum

#endif  // QUILOSUM_LIBRARIES_H
