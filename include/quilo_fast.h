// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

/* The second export of quilo_fast, beside CryptHash. */
#ifndef QUILO_FAST_H
#define QUILO_FAST_H

#include "quilo.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The Quilo-1024 digest (128 bytes) of the first `databitlen` bits of
 * `data`, with no argument checks: `digest` must hold 128 bytes and `data`
 * (databitlen + 7) / 8 bytes; data may be NULL only when databitlen is 0.
 */
QUILO_API void quilo1024_hash(const uint8_t *data, uint64_t databitlen,
                              uint8_t *digest);

typedef void (*quilo1024_hash_fn)(const uint8_t *data, uint64_t databitlen,
                                  uint8_t *digest);

#ifdef __cplusplus
}
#endif

#endif /* QUILO_FAST_H */
