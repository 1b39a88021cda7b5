// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "libraries.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "processor.h"

namespace quilo_test {

const std::vector<LibraryInfo> &built_libraries() {
    // Written by CMake: one LibraryInfo initialiser per library built.
    static const std::vector<LibraryInfo> libs = {
#include "built_libraries.inc"
    };
    return libs;
}

void PrintTo(const LibraryInfo &info, std::ostream *os) { *os << info.name; }

const LibraryInfo &library_named(const std::string &name) {
    for (const LibraryInfo &info : built_libraries()) {
        if (info.name == name) {
            return info;
        }
    }
    ADD_FAILURE() << "library not built: " << name;
    std::abort();
}

const LibraryInfo &checking_library() {
    // The fast library needs AVX2; an x86-64 without it checks against the
    // reference, which runs everywhere.
    for (const LibraryInfo &info : built_libraries()) {
        if (info.name == "fast" && processor_runs("avx2")) {
            return info;
        }
    }
    return library_named("ref");
}

LoadedLibrary::LoadedLibrary(const LibraryInfo &info)
    : info_(info), handle_(dlopen(info.path.c_str(), RTLD_NOW | RTLD_LOCAL)), crypt_hash_(nullptr) {
    if (handle_ == nullptr) {
        ADD_FAILURE() << "dlopen " << info.path << ": " << dlerror();
        std::abort();
    }
    crypt_hash_ = reinterpret_cast<quilo_crypthash_fn>(symbol("CryptHash"));
    if (crypt_hash_ == nullptr) {
        ADD_FAILURE() << info.path << " exports no CryptHash";
        std::abort();
    }
}

LoadedLibrary::~LoadedLibrary() { dlclose(handle_); }

void *LoadedLibrary::symbol(const char *name) const { return dlsym(handle_, name); }

}  // namespace quilo_test
