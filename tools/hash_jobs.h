// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Hashing inputs, several at a time, with results handed out in order.
#ifndef QUILOSUM_HASH_JOBS_H
#define QUILOSUM_HASH_JOBS_H

#include <errno.h>
#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "libraries.h"
#include "quilo_hasher.h"

namespace quilosum {

struct HashJob {
    std::string name;       // file name, "-" for standard input
    int32_t hashbitlen = 512;
    bool skip = false;      // a placeholder that keeps its place in the order
};

struct BitLimit {
    bool active = false;
    uint64_t bits = 0;
};

enum class Failure { None, Errno, Shrank, BitsPastEnd, ImplTooLarge, ImplNoMemory, ImplFailed };

// The outcome of one job. It holds no allocated memory: worker threads make
// it even when memory has run out, and its message is written out later,
// on the calling thread (failure_text).
struct HashResult {
    bool ok = false;
    Failure failure = Failure::None;
    int code = 0;               // the errno for Errno, the library's status for ImplFailed
    uint64_t input_bits = 0;    // BitsPastEnd: how many bits the input had
    size_t digest_size = 0;
    uint8_t digest[QUILO_MAX_DIGEST_BYTES];

    bool missing() const { return failure == Failure::Errno && code == ENOENT; }
};

// Why a job failed, in words.
std::string failure_text(const HashResult &r, BitLimit limit);

// Hashes every job that is not skipped on up to `threads` threads and calls
// `emit` on the calling thread for every job, skipped ones included, in the
// order of `jobs`, each as soon as it and all jobs before it are done. A
// job's input is opened only when a thread takes it up; inputs that may
// share a stream (Input::stream) are read one after another in job order.
// Threads that cannot be created leave their share to the others, or to the
// calling thread when none starts. An exception from `emit` ends the run
// once the threads have stopped, and is passed on.
void run_jobs(const HashLibrary *lib, const std::vector<HashJob> &jobs, BitLimit limit, unsigned threads,
              const std::function<void(size_t, const HashResult &)> &emit);

// The default number of threads: one per processor this process may use.
unsigned default_threads();

}  // namespace quilosum

#endif  // QUILOSUM_HASH_JOBS_H
