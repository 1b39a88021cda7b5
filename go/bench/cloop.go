// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Package bench times libquilo's C against the Go package and the standard
// hashes. The C side runs its loop in C, so its figure carries no cgo call.
// Times are the thread's CPU time, so that on a busy machine the time other
// processes hold the core is not counted against either side.
package bench

/*
#cgo pkg-config: quilo
#include <quilo_hasher.h>
#include <stdlib.h>
#include <time.h>

static int64_t quilo_bench_thread_ns(void) {
	struct timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// Thread CPU nanoseconds for `iterations` calls of quilo_hash over one
// message.
static int64_t quilo_bench_c(int32_t bits, const uint8_t *data, size_t len, int64_t iterations) {
	uint8_t digest[QUILO_MAX_DIGEST_BYTES];
	const int64_t start = quilo_bench_thread_ns();
	for (int64_t i = 0; i < iterations; i++) {
		quilo_hash(bits, data, len, digest);
		// Feed the digest back so the calls cannot be merged or dropped.
		__asm__ __volatile__("" : : "r"(digest) : "memory");
	}
	return quilo_bench_thread_ns() - start;
}
*/
import "C"

import (
	"time"
	"unsafe"
)

// CHash returns the thread CPU time libquilo's C takes for `iterations`
// Quilo-bits digests of data, timed inside C.
func CHash(bits int, data []byte, iterations int) time.Duration {
	var p *C.uint8_t
	if len(data) > 0 {
		p = (*C.uint8_t)(unsafe.Pointer(&data[0]))
	}
	return time.Duration(C.quilo_bench_c(C.int32_t(bits), p, C.size_t(len(data)), C.int64_t(iterations)))
}

// ThreadCPU returns the CPU time of the calling thread; the caller locks
// its goroutine to the thread (runtime.LockOSThread) around what it times.
func ThreadCPU() time.Duration { return time.Duration(C.quilo_bench_thread_ns()) }

// Engine names libquilo's engine in this process.
func Engine() string { return C.GoString(C.quilo_engine()) }
