// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Clearing memory that held message or state bytes, with a write the
// compiler may not drop as dead.
#ifndef QUILO_LIBQUILO_WIPE_H
#define QUILO_LIBQUILO_WIPE_H

#include <stddef.h>
#include <string.h>

namespace quilo {

// The empty asm claims to read the memory, so the stores stay; with a size
// known at compile time they are a few inline vector stores, not a call.
inline __attribute__((always_inline)) void wipe(void *p, size_t n) {
    memset(p, 0, n);
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

}  // namespace quilo

#endif  // QUILO_LIBQUILO_WIPE_H
