// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The end of an AArch64 engine call: its vector registers cleared.
// Included only by the AArch64 engines.
#ifndef QUILO_LIBQUILO_ARM_VECTOR_REGISTERS_H
#define QUILO_LIBQUILO_ARM_VECTOR_REGISTERS_H

namespace quilo {
namespace arm {

// Zeroes the vector registers a call may leave changed (v0-v7, v16-v31),
// where its last instructions leave state and message nibbles: the caller's
// next lazy symbol binding saves q0-q7 to its stack. A write to a v register
// also zeroes the rest of its SVE z register. v8-v15 need nothing: a call
// that uses them restores their low halves, which zeroes the rest.
inline __attribute__((always_inline)) void clear_vector_registers() {
    __asm__ __volatile__(
        "movi v0.16b, #0; movi v1.16b, #0; movi v2.16b, #0; movi v3.16b, #0;"
        "movi v4.16b, #0; movi v5.16b, #0; movi v6.16b, #0; movi v7.16b, #0;"
        "movi v16.16b, #0; movi v17.16b, #0; movi v18.16b, #0; movi v19.16b, #0;"
        "movi v20.16b, #0; movi v21.16b, #0; movi v22.16b, #0; movi v23.16b, #0;"
        "movi v24.16b, #0; movi v25.16b, #0; movi v26.16b, #0; movi v27.16b, #0;"
        "movi v28.16b, #0; movi v29.16b, #0; movi v30.16b, #0; movi v31.16b, #0;"
        :
        :
        : "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v16", "v17", "v18", "v19",
          "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31");
}

}  // namespace arm
}  // namespace quilo

#endif  // QUILO_LIBQUILO_ARM_VECTOR_REGISTERS_H
