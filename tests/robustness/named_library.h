// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The plain hosts of this folder name each library on their command line as
// NAME=LIBRARY.so; this opens one such argument with dlopen.
#ifndef QUILO_TEST_NAMED_LIBRARY_H
#define QUILO_TEST_NAMED_LIBRARY_H

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "quilo.h"
#include "quilo_fast.h"

struct NamedLibrary {
    const char *name;
    const char *path;
    void *handle;
    quilo_crypthash_fn crypt_hash;
    quilo1024_hash_fn hash1024;  // null unless the library exports it
};

// Splits `arg` in place and loads the library; says why on standard error
// and returns false when the argument or the library is not usable.
inline bool open_named_library(char *arg, NamedLibrary &lib) {
    char *path = strchr(arg, '=');
    if (path == nullptr) {
        fprintf(stderr, "expected NAME=LIBRARY.so, got %s\n", arg);
        return false;
    }
    *path++ = '\0';
    lib.name = arg;
    lib.path = path;
    lib.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib.handle == nullptr) {
        fprintf(stderr, "dlopen %s: %s\n", path, dlerror());
        return false;
    }
    lib.crypt_hash = reinterpret_cast<quilo_crypthash_fn>(dlsym(lib.handle, "CryptHash"));
    lib.hash1024 = reinterpret_cast<quilo1024_hash_fn>(dlsym(lib.handle, "quilo1024_hash"));
    if (lib.crypt_hash == nullptr) {
        fprintf(stderr, "%s exports no CryptHash\n", path);
        return false;
    }
    return true;
}

#endif  // QUILO_TEST_NAMED_LIBRARY_H
