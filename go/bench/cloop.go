// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Package bench times libquilo's C against the Go package and the standard
// hashes. The C side runs its loop in C, so its figure carries no cgo call.
package bench

/*
#cgo pkg-config: quilo
#include <quilo_hasher.h>
#include <stdlib.h>
#include <time.h>

// Nanoseconds for `iterations` calls of quilo_hash over one message.
static int64_t quilo_bench_c(int32_t bits, const void *data, size_t len, int64_t iterations) {
	uint8_t digest[QUILO_MAX_DIGEST_BYTES];
	struct timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	for (int64_t i = 0; i < iterations; i++) {
		quilo_hash(bits, data, len, digest);
		// Feed the digest back so the calls cannot be merged or dropped.
		__asm__ __volatile__("" : : "r"(digest) : "memory");
	}
	clock_gettime(CLOCK_MONOTONIC, &end);
	return (int64_t)(end.tv_sec - start.tv_sec) * 1000000000 + (end.tv_nsec - start.tv_nsec);
}
*/
import "C"

import (
	"time"
	"unsafe"
)

// CHash returns the time libquilo's C takes for `iterations` Quilo-bits
// digests of data, timed inside C.
func CHash(bits int, data []byte, iterations int) time.Duration {
	var p unsafe.Pointer
	if len(data) > 0 {
		p = unsafe.Pointer(&data[0])
	}
	return time.Duration(C.quilo_bench_c(C.int32_t(bits), p, C.size_t(len(data)), C.int64_t(iterations)))
}

// Engine names libquilo's engine in this process.
func Engine() string { return C.GoString(C.quilo_engine()) }
