// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A library the stack-residue test loads afresh before each hash: its one
// function calls into the C library through its own PLT, which the dynamic
// linker binds at that first call (the library is linked for lazy binding),
// saving the vector registers to the stack on the way, as glibc's
// _dl_runtime_resolve does on x86-64 (all of them) and AArch64 (q0-q7).
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) long quilo_test_lazy_call(void) {
    return static_cast<long>(getppid());
}
