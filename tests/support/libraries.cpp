#include "libraries.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quilo_test {

const std::vector<LibrarySpec> &built_libraries() {
    // Written by CMake: one LibrarySpec initialiser per library built.
    static const std::vector<LibrarySpec> libs = {
#include "built_libraries.inc"
    };
    return libs;
}

void PrintTo(const LibrarySpec &spec, std::ostream *os) { *os << spec.name; }

const LibrarySpec &library_named(const std::string &name) {
    for (const LibrarySpec &spec : built_libraries()) {
        if (spec.name == name) {
            return spec;
        }
    }
    ADD_FAILURE() << "library not built: " << name;
    std::abort();
}

LoadedLibrary::LoadedLibrary(const LibrarySpec &spec)
    : spec_(spec), handle_(dlopen(spec.path.c_str(), RTLD_NOW | RTLD_LOCAL)), crypt_hash_(nullptr) {
    if (handle_ == nullptr) {
        ADD_FAILURE() << "dlopen " << spec.path << ": " << dlerror();
        std::abort();
    }
    crypt_hash_ = reinterpret_cast<quilo_crypthash_fn>(symbol("CryptHash"));
    if (crypt_hash_ == nullptr) {
        ADD_FAILURE() << spec.path << " exports no CryptHash";
        std::abort();
    }
}

LoadedLibrary::~LoadedLibrary() { dlclose(handle_); }

void *LoadedLibrary::symbol(const char *name) const { return dlsym(handle_, name); }

}  // namespace quilo_test
