// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

/*
 * Quilo-512, Quilo-768 and Quilo-1024: the hashing entry point shared by the
 * three Quilo libraries (quilo_ref, quilo_fast, quilo_bench).
 *
 * Every library exports CryptHash with this exact signature and returns the
 * same digest bytes for the same bit string, so a host may load any one of
 * them in place of another.
 */
#ifndef QUILO_H
#define QUILO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The libraries build with hidden visibility and mark only their exports. */
#if defined(QUILO_BUILD_LIBRARY)
#define QUILO_API __attribute__((visibility("default")))
#else
#define QUILO_API
#endif

/*
 * Hashes the first `databitlen` bits of `data` (each byte most significant
 * bit first; bits of the last byte beyond the length are ignored and bytes
 * after it are never read) and writes hashbitlen / 8 digest bytes.
 *
 * hashbitlen: 512, 768 or 1024.
 * data:       may be NULL when databitlen is 0.
 * digest:     room for hashbitlen / 8 bytes; nothing is written on failure.
 *
 * Returns 0 on success. Failures, tested in this order:
 *                                    quilo_ref  quilo_fast  quilo_bench
 *   digest NULL, or data NULL with a
 *   non-zero databitlen                  -1         -1          1
 *   hashbitlen not 512, 768 or 1024      -2         -2          2
 *   padded copy cannot be allocated      -3          -           -
 *
 * quilo_fast and quilo_bench need a processor with AVX2.
 */
QUILO_API int32_t CryptHash(int32_t hashbitlen, const uint8_t *data,
                            uint64_t databitlen, uint8_t *digest);

typedef int32_t (*quilo_crypthash_fn)(int32_t hashbitlen, const uint8_t *data,
                                      uint64_t databitlen, uint8_t *digest);

#ifdef __cplusplus
}
#endif

#endif /* QUILO_H */
