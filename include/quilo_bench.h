// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

/* The two reports that quilo_bench exports beside CryptHash. */
#ifndef QUILO_BENCH_H
#define QUILO_BENCH_H

#include "quilo.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * main_test prints the known-answer report and mainspeed the throughput
 * table on standard output; failures go to standard error. Both return 0
 * on success and 1 when they stop early, at once when AVX2 is not usable.
 */
QUILO_API int32_t main_test(void);
QUILO_API int32_t mainspeed(void);

typedef int32_t (*quilo_report_fn)(void);

#ifdef __cplusplus
}
#endif

#endif /* QUILO_BENCH_H */
