// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Hashing inputs, several at a time, with results handed out in order.
#ifndef QUILOSUM_HASH_JOBS_H
#define QUILOSUM_HASH_JOBS_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "libraries.h"

namespace quilosum {

struct HashJob {
    std::string name;       // file name, "-" for standard input
    int32_t hashbitlen = 512;
    bool skip = false;      // a placeholder that keeps its place in the order
};

struct HashResult {
    bool ok = false;
    bool missing = false;   // the file does not exist (for --ignore-missing)
    std::vector<uint8_t> digest;
    std::string error;      // the reason when not ok
};

struct BitLimit {
    bool active = false;
    uint64_t bits = 0;
};

// Reads one input to its end (or the bytes that `limit` needs) and hashes
// it: streamed through libquilo when `lib` is null, otherwise held whole
// and handed to that library's CryptHash in one call.
HashResult hash_input(const HashLibrary *lib, const HashJob &job, BitLimit limit);

// Hashes every job that is not skipped on up to `threads` threads and calls
// `emit` on the calling thread for every job, skipped ones included, in the
// order of `jobs`, each as soon as it and all jobs before it are done. A
// job's input is opened only when a thread takes it up; inputs that may
// share a stream (read_in_turn) are read one after another in job order.
// Threads that cannot be created leave their share to the others, or to the
// calling thread when none starts.
void run_jobs(const HashLibrary *lib, const std::vector<HashJob> &jobs, BitLimit limit, unsigned threads,
              const std::function<void(size_t, const HashResult &)> &emit);

// The default number of threads: one per processor this process may use.
unsigned default_threads();

}  // namespace quilosum

#endif  // QUILOSUM_HASH_JOBS_H
