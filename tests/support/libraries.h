// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The Quilo libraries this build produced, loaded as a host loads them.
#ifndef QUILO_TEST_LIBRARIES_H
#define QUILO_TEST_LIBRARIES_H

#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

#include "quilo.h"

namespace quilo_test {

struct LibraryInfo {
    std::string name;         // "ref", "fast" or "bench"
    std::string path;         // the built .so
    int32_t null_code;        // CryptHash's code for a null pointer
    int32_t length_code;      // ... and for an unaccepted hashbitlen
    std::vector<std::string> exports;  // every symbol the library must export
    bool vector_engine;       // needs AVX2, must hold no AVX-512 code
};

// gtest prints a parameter by its name only.
void PrintTo(const LibraryInfo &info, std::ostream *os);

// All libraries of this build, the reference first.
const std::vector<LibraryInfo> &built_libraries();
const LibraryInfo &library_named(const std::string &name);

// The library whose CryptHash other code is checked against: the fast one
// where the build has it and the processor runs it, else the reference.
const LibraryInfo &checking_library();

// A dlopen handle that closes itself; aborts the test on failure.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const LibraryInfo &info);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    void *symbol(const char *name) const;  // null when absent
    quilo_crypthash_fn crypt_hash() const { return crypt_hash_; }
    const LibraryInfo &info() const { return info_; }

private:
    LibraryInfo info_;
    void *handle_;
    quilo_crypthash_fn crypt_hash_;
};

// Digest lengths and their rates in bits.
struct Variant {
    int32_t hashbitlen;
    uint64_t rate_bits;
};
constexpr Variant kVariants[] = {{512, 1536}, {768, 1024}, {1024, 512}};

}  // namespace quilo_test

#endif  // QUILO_TEST_LIBRARIES_H
