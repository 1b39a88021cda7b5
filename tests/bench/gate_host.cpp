// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A host for the AVX2 gate tests: loads a library and calls one of its
// reports, returning the report's result as the exit status. Built without
// -mavx2 and without sanitizers, so it runs on a processor without AVX2.
#include <dlfcn.h>
#include <stdio.h>

#include "quilo_bench.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY main_test|mainspeed\n", argv[0]);
        return 100;
    }
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        fprintf(stderr, "%s\n", dlerror());
        return 101;
    }
    auto report = reinterpret_cast<quilo_report_fn>(dlsym(lib, argv[2]));
    if (report == nullptr) {
        fprintf(stderr, "no %s in %s\n", argv[2], argv[1]);
        return 102;
    }
    return report();
}
