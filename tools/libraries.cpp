// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "libraries.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <vector>

#include "vector_libraries.h"

namespace quilosum {
namespace {

std::string executable_dir() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return ".";
    }
    path[n] = '\0';
    const std::string exe(path);
    return exe.substr(0, exe.rfind('/'));
}

// The library directories to try, most specific first. The configured path
// from the install bindir to the install libdir makes an installed quilosum
// find its own libraries wherever the tree was installed; ../lib is the
// layout of the build tree. The working directory and the loader's search
// path are never consulted, so a stray library cannot stand in for ours.
std::vector<std::string> library_dirs() {
    const std::string exe_dir = executable_dir();
    std::vector<std::string> dirs{exe_dir + "/" + QUILO_LIBDIR_FROM_BINDIR};
    if (std::string(QUILO_LIBDIR_FROM_BINDIR) != "../lib") {
        dirs.push_back(exe_dir + "/../lib");
    }
    return dirs;
}

void *open_library(const char *soname) {
    std::string reasons;
    bool present = false;
    for (const std::string &dir : library_dirs()) {
        const std::string path = dir + "/" + soname;
        if (access(path.c_str(), F_OK) != 0) {
            reasons += "\n  " + path + ": not found";
            continue;
        }
        present = true;
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            return handle;
        }
        reasons += "\n  ";
        reasons += dlerror();
    }
    fprintf(stderr, "quilosum: cannot load %s:%s\n", soname, reasons.c_str());
    // Distributions package the three libraries apart from quilosum, so
    // the likely cause is a package not installed: name it.
    if (!present) {
        fprintf(stderr,
                "quilosum: %s is one of the evaluation libraries; on Debian, install the "
                "libquilo-evaluation package\n",
                soname);
    }
    return nullptr;
}

struct LibraryInfo {
    const char *name;
    const char *soname;
    bool vector;  // one of the AVX2 libraries
};

const LibraryInfo kFast{"fast", "libquilo_fast.so.1", true};
const LibraryInfo kBench{"bench", "libquilo_bench.so.1", true};
const LibraryInfo kRef{"ref", "libquilo_ref.so.1", false};

bool load(const LibraryInfo &info, HashLibrary &lib) {
    if (info.vector && !vector_library_runs(info.name)) {
        return false;
    }
    void *handle = open_library(info.soname);
    if (handle == nullptr) {
        return false;
    }
    lib.crypt_hash = reinterpret_cast<quilo_crypthash_fn>(dlsym(handle, "CryptHash"));
    if (lib.crypt_hash == nullptr) {
        fprintf(stderr, "quilosum: %s exports no CryptHash\n", info.soname);
        return false;
    }
    lib.name = info.name;
    return true;
}

}  // namespace

bool load_hash_library(Impl impl, HashLibrary &lib) {
    return load(impl == Impl::Fast ? kFast : impl == Impl::Bench ? kBench : kRef, lib);
}

quilo_report_fn load_report(const char *symbol, const char *option) {
    // The reports test for AVX2 themselves and say so; only a build without
    // the library stops here.
    if (!report_library_built(option)) {
        return nullptr;
    }
    void *handle = open_library(kBench.soname);
    if (handle == nullptr) {
        return nullptr;
    }
    void *fn = dlsym(handle, symbol);
    if (fn == nullptr) {
        fprintf(stderr, "quilosum: %s exports no %s\n", kBench.soname, symbol);
    }
    return reinterpret_cast<quilo_report_fn>(fn);
}

}  // namespace quilosum
