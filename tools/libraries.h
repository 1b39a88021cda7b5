// Finding and loading the Quilo libraries that quilosum hashes with.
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

// Loads the library that `impl` asks for. The default is the fast library on
// a processor with AVX2 and the reference library otherwise (said in one line
// on standard error). An explicit vector library on a processor without AVX2
// is refused rather than run into an illegal instruction. On failure prints
// the reason and returns false.
bool load_hash_library(Impl impl, HashLibrary &lib);

// Looks up one of the benchmark library's two reports ("main_test" or
// "mainspeed"); prints the reason and returns null when it cannot.
quilo_report_fn load_report(const char *symbol);

}  // namespace quilosum

#endif  // QUILOSUM_LIBRARIES_H
