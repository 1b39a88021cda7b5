// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The three sponge functions of the fast library. They check nothing: the
// caller guarantees a writable digest of 64, 96 or 128 bytes and a readable
// message of (databitlen + 7) / 8 bytes (data may be null when databitlen
// is 0). They need a processor with AVX2.
#ifndef QUILO_FAST_SPONGE_H
#define QUILO_FAST_SPONGE_H

#include <stdint.h>

void ql_hash512_fast(const uint8_t *data, uint64_t databitlen, uint8_t *digest);
void ql_hash768_fast(const uint8_t *data, uint64_t databitlen, uint8_t *digest);
void ql_hash1024(const uint8_t *data, uint64_t databitlen, uint8_t *digest);

// Clears the stack the sponge functions used. Their state vectors live in
// registers and in spill slots of the compiler's choosing, which no wipe of
// a variable reaches (and a wipe of one would keep the state out of
// registers); a call made right after a sponge function returns, from the
// same caller, runs on the same stack, and this one zeroes more of it than
// any sponge frame takes.
void ql_wipe_stack(void);

#endif  // QUILO_FAST_SPONGE_H
