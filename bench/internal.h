// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// What the benchmark library's translation units share among themselves;
// hidden from the export table like everything not marked QUILO_API.
#ifndef QUILO_BENCH_INTERNAL_H
#define QUILO_BENCH_INTERNAL_H

#include <stdint.h>

// The logic of CryptHash: checks, then the engine for the digest length.
// The reports call it directly, so a host's own CryptHash cannot stand in.
int32_t bench_crypt_hash(int32_t hashbitlen, const uint8_t *data, uint64_t databitlen,
                         uint8_t *digest);

// The bodies of the two reports, run only after the AVX2 gate. Kept out of
// line, in their own translation units, so that no vector instruction can
// be moved above the gate.
__attribute__((noinline)) int32_t known_answer_report(void);
__attribute__((noinline)) int32_t throughput_report(void);

#endif  // QUILO_BENCH_INTERNAL_H
