// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "hash_jobs.h"

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "input.h"
#include "quote.h"

namespace quilosum {
namespace {

// --impl holds each input whole for one CryptHash call; past this it
// refuses rather than take memory in proportion to the input.
// QUILOSUM_IMPL_LIMIT (bytes) lowers it, so that tests reach the refusal
// without a gigabyte of input.
uint64_t whole_message_limit() {
    static const uint64_t limit = [] {
        const char *env = getenv("QUILOSUM_IMPL_LIMIT");
        if (env != nullptr && *env >= '0' && *env <= '9') {
            return static_cast<uint64_t>(strtoull(env, nullptr, 10));
        }
        return uint64_t{1} << 30;
    }();
    return limit;
}

void fail(HashResult &r, Failure failure, int code = 0) {
    r.ok = false;
    r.failure = failure;
    r.code = code;
}

// Where the bytes of an input go: a libquilo hasher, or a buffer for the
// one call to a library's CryptHash.
class Digest {
public:
    Digest(const HashLibrary *lib, int32_t hashbitlen) : lib_(lib), hashbitlen_(hashbitlen) {
        if (lib_ == nullptr) {
            quilo_hasher_init(&hasher_, hashbitlen);
        }
    }

    // Adds `n` bytes, of which only the leading `last_bits` bits of the
    // last byte count when last_bits is not 0. --impl's copy may throw
    // std::bad_alloc.
    bool add(const uint8_t *p, size_t n, unsigned last_bits, HashResult &r) {
        if (lib_ != nullptr) {
            if (message_.size() + n > whole_message_limit()) {
                fail(r, Failure::ImplTooLarge);
                return false;
            }
            message_.insert(message_.end(), p, p + n);
            bits_ += 8 * n - (last_bits != 0 ? 8 - last_bits : 0);
            return true;
        }
        if (last_bits == 0) {
            quilo_hasher_update(&hasher_, p, n);
        } else {
            quilo_hasher_update_bits(&hasher_, p, 8 * static_cast<uint64_t>(n - 1) + last_bits);
        }
        return true;
    }

    void finish(HashResult &r) {
        r.digest_size = static_cast<size_t>(hashbitlen_) / 8;
        if (lib_ == nullptr) {
            quilo_hasher_final(&hasher_, r.digest);
            r.ok = true;
            return;
        }
        const int32_t rc = lib_->crypt_hash(hashbitlen_, message_.empty() ? nullptr : message_.data(), bits_, r.digest);
        if (rc != 0) {
            fail(r, rc == -3 ? Failure::ImplNoMemory : Failure::ImplFailed, rc);
            return;
        }
        r.ok = true;
    }

private:
    const HashLibrary *lib_;
    int32_t hashbitlen_;
    quilo_hasher hasher_;
    std::vector<uint8_t> message_;
    uint64_t bits_ = 0;
};

// Inputs hashed together in lockstep (quilo_hasher_update_many), where
// libquilo's engine runs several states at once: up to four per thread.
constexpr size_t kLanes = 4;
// Inputs a thread takes up at once when they prove quick to hash (missing
// files, small ones): handing them out one by one would cost more than
// hashing them.
constexpr size_t kMaxChunk = 64;

// The read buffers of one thread: kChunkBytes per lane, or, when memory is
// short, kSmallChunkBytes per lane on the thread's stack, so that a tight
// address-space limit slows hashing down instead of failing it.
class Buffers {
public:
    Buffers() : big_(new (std::nothrow) uint8_t[kLanes * kChunkBytes]) {}
    Buffers(const Buffers &) = delete;
    Buffers &operator=(const Buffers &) = delete;
    uint8_t *lane(size_t k) { return big_ != nullptr ? big_.get() + k * kChunkBytes : small_[k]; }
    size_t size() const { return big_ != nullptr ? kChunkBytes : kSmallChunkBytes; }

private:
    std::unique_ptr<uint8_t[]> big_;
    uint8_t small_[kLanes][kSmallChunkBytes];
};

// Reads an input chunk by chunk, at most `wanted` bytes. Once an input
// proves long (a few full chunks), a helper thread reads the next chunk
// while the caller hashes the one before, so that copying out of the page
// cache or a pipe costs the hashing no time; two buffers, reused, keep the
// memory flat. Without memory or a thread for that it goes on reading in
// turn.
class ChunkReader {
public:
    ChunkReader(Input &input, uint64_t wanted, bool may_read_ahead, uint8_t *buf, size_t buf_size)
        : input_(input), remaining_(wanted), may_read_ahead_(may_read_ahead), buf_(buf), buf_size_(buf_size) {}

    ~ChunkReader() {
        if (helper_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stop_ = true;
            }
            changed_.notify_all();
            helper_.join();
        }
    }

    ChunkReader(const ChunkReader &) = delete;
    ChunkReader &operator=(const ChunkReader &) = delete;

    // The next chunk in `data` (valid until the next call): its length, 0
    // at the end, or -1 with `err` set.
    ssize_t next(const uint8_t *&data, int &err) {
        if (!helper_.joinable() && !start_helper()) {
            const size_t want = remaining_ < buf_size_ ? static_cast<size_t>(remaining_) : buf_size_;
            const ssize_t got = want == 0 ? 0 : input_.read(buf_, want);
            err = errno;
            if (got > 0) {
                remaining_ -= static_cast<uint64_t>(got);
                full_chunks_ += static_cast<size_t>(got) == buf_size_ ? 1 : 0;
            }
            data = buf_;
            return got;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (taken_ >= 0) {
            slots_[taken_].full = false;  // the caller is done with it
            changed_.notify_all();
        }
        Slot &slot = slots_[next_slot_];
        changed_.wait(lock, [&] { return slot.full; });
        taken_ = next_slot_;
        next_slot_ ^= 1;
        data = buffers_.get() + static_cast<size_t>(taken_) * kChunkBytes;
        err = slot.err;
        return slot.len;
    }

private:
    struct Slot {
        bool full = false;
        ssize_t len = 0;
        int err = 0;
    };

    static constexpr size_t kChunksBeforeReadAhead = 4;

    bool start_helper() {
        if (!may_read_ahead_ || full_chunks_ < kChunksBeforeReadAhead) {
            return false;
        }
        may_read_ahead_ = false;
        buffers_.reset(new (std::nothrow) uint8_t[2 * kChunkBytes]);
        if (buffers_ == nullptr) {
            return false;
        }
        try {
            helper_ = std::thread([this] { read_ahead(); });
        } catch (const std::exception &) {
            buffers_.reset();
            return false;
        }
        return true;
    }

    void read_ahead() {
        for (int k = 0;; k ^= 1) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || !slots_[k].full; });
                if (stop_) {
                    return;
                }
            }
            const size_t want = remaining_ < kChunkBytes ? static_cast<size_t>(remaining_) : kChunkBytes;
            const ssize_t got = want == 0 ? 0 : input_.read(buffers_.get() + static_cast<size_t>(k) * kChunkBytes, want);
            const int err = errno;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slots_[k] = Slot{true, got, err};
            }
            changed_.notify_all();
            if (got <= 0) {
                return;
            }
            remaining_ -= static_cast<uint64_t>(got);
        }
    }

    Input &input_;
    uint64_t remaining_;  // the helper's alone once it runs
    bool may_read_ahead_;
    uint8_t *const buf_;
    const size_t buf_size_;
    size_t full_chunks_ = 0;
    std::unique_ptr<uint8_t[]> buffers_;
    std::thread helper_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Slot slots_[2];
    int next_slot_ = 0;
    int taken_ = -1;
    bool stop_ = false;
};

// Reads an open input to its end (or the bytes that `limit` needs) and
// hashes it: streamed through libquilo when `lib` is null, otherwise held
// whole and handed to that library's CryptHash in one call.
void read_and_hash(const HashLibrary *lib, const HashJob &job, BitLimit limit, Input &input, Buffers &buffers,
                   HashResult &result) {
    // --bits reads the bytes its prefix needs and no more, so that it ends
    // on an endless stream too.
    const uint64_t wanted = limit.active ? limit.bits / 8 + (limit.bits % 8 != 0) : UINT64_MAX;
    const unsigned last_bits = limit.active ? static_cast<unsigned>(limit.bits % 8) : 0;
    Digest digest(lib, job.hashbitlen);
    // Read-ahead only for libquilo: --impl may give up on an input part way,
    // and the helper must never be left blocked on a pipe.
    ChunkReader reader(input, wanted, lib == nullptr, buffers.lane(0), buffers.size());
    uint64_t total = 0;
    bool at_end = false;
    while (total < wanted) {
        const uint8_t *data = nullptr;
        int err = 0;
        const ssize_t got = reader.next(data, err);
        if (got < 0) {
            fail(result, Failure::Errno, err);
            return;
        }
        if (got == 0) {
            at_end = true;
            break;
        }
        total += static_cast<uint64_t>(got);
        if (!digest.add(data, static_cast<size_t>(got), total == wanted ? last_bits : 0, result)) {
            return;
        }
    }
    if (at_end && input.shrank(total)) {
        fail(result, Failure::Shrank);
        return;
    }
    if (at_end && limit.active) {
        result.input_bits = 8 * total;
        fail(result, Failure::BitsPastEnd);
        return;
    }
    digest.finish(result);
}

// Hashes the `n` (at most kLanes) open inputs of jobs[at[k]] together: each
// read a chunk at a time into a buffer of its own, and all chunks of a
// round appended in one quilo_hasher_update_many call.
void hash_lockstep(const std::vector<HashJob> &jobs, const size_t *at, size_t n, Input *const *inputs,
                   HashResult *const *results, Buffers &buffers) {
    quilo_hasher h[kLanes];
    uint64_t total[kLanes] = {};
    bool reading[kLanes];
    size_t open = n;
    for (size_t k = 0; k < n; ++k) {
        quilo_hasher_init(&h[k], jobs[at[k]].hashbitlen);
        reading[k] = true;
    }
    while (open > 0) {
        quilo_hasher *hashers[kLanes];
        const void *data[kLanes];
        size_t lens[kLanes];
        size_t m = 0;
        for (size_t k = 0; k < n; ++k) {
            if (!reading[k]) {
                continue;
            }
            uint8_t *buf = buffers.lane(k);
            const ssize_t got = inputs[k]->read(buf, buffers.size());
            if (got > 0) {
                hashers[m] = &h[k];
                data[m] = buf;
                lens[m++] = static_cast<size_t>(got);
                total[k] += static_cast<uint64_t>(got);
                continue;
            }
            reading[k] = false;
            --open;
            HashResult &r = *results[k];
            if (got < 0) {
                fail(r, Failure::Errno, errno);
            } else if (inputs[k]->shrank(total[k])) {
                fail(r, Failure::Shrank);
            } else {
                r.digest_size = static_cast<size_t>(jobs[at[k]].hashbitlen) / 8;
                quilo_hasher_final(&h[k], r.digest);
                r.ok = true;
            }
        }
        quilo_hasher_update_many(hashers, m, data, lens);
    }
}

// How many more files this process may open: the limit less what is open
// already, less a few for the check lists and the C library.
size_t free_descriptors() {
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) {
        return SIZE_MAX;
    }
    size_t open_now = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        size_t entries = 0;
        while (readdir(d) != nullptr) {
            ++entries;
        }
        closedir(d);
        open_now = entries > 3 ? entries - 3 : 0;  // less ".", ".." and the listing's own
    }
    const size_t reserve = open_now + 4;
    return rl.rlim_cur > reserve ? static_cast<size_t>(rl.rlim_cur - reserve) : 1;
}

uint64_t now_ns() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

// Hands out the jobs to threads, a run of consecutive ones at a time, and
// their results, in order, to the calling thread, which prints them.
//
// A thread opens every input of its run first and tells from each open
// descriptor whether it may share a stream. Such inputs are read in job
// order: one waits until every job before it has been opened and found
// not to be one, or has been read. Opening never waits (see Input::open),
// so every job before a waiting one gets that far.
//
// Nothing here allocates once the threads run, and nothing a thread does
// lets an exception out: a job that runs out of memory fails alone.
class JobRunner {
public:
    JobRunner(const HashLibrary *lib, const std::vector<HashJob> &jobs, BitLimit limit, size_t lanes,
              size_t max_chunk)
        : lib_(lib), jobs_(jobs), limit_(limit), lanes_(lanes), max_chunk_(max_chunk), results_(jobs.size()),
          settled_(new std::atomic<uint8_t>[jobs.size()]), done_(new std::atomic<uint8_t>[jobs.size()]) {
        for (size_t i = 0; i < jobs.size(); ++i) {
            settled_[i].store(0, std::memory_order_relaxed);
            done_[i].store(0, std::memory_order_relaxed);
        }
    }

    ~JobRunner() { stop_and_join(); }

    JobRunner(const JobRunner &) = delete;
    JobRunner &operator=(const JobRunner &) = delete;

    // Starts up to `threads` workers. A thread that cannot be created is no
    // error: the run goes on with those that started. Returns how many did.
    size_t start(unsigned threads) {
        try {
            pool_.reserve(threads);
            for (unsigned t = 0; t < threads; ++t) {
                pool_.emplace_back([this] { work(); });
            }
        } catch (const std::exception &) {
        }
        return pool_.size();
    }

    // Emits every result in order: the workers' when there are any, or
    // those this thread hashes in between.
    void print(const std::function<void(size_t, const HashResult &)> &emit) {
        try {
            if (pool_.empty()) {
                Buffers buffers;
                size_t chunk = lanes_;
                for (size_t i = 0; i < jobs_.size(); ++i) {
                    while (done_[i].load(std::memory_order_acquire) == 0 && run_chunk(buffers, chunk)) {
                    }
                    emit(i, results_[i]);
                }
            } else {
                for (size_t i = 0; i < jobs_.size(); ++i) {
                    await(i);
                    emit(i, results_[i]);
                }
            }
        } catch (...) {
            stop_and_join();
            throw;
        }
        stop_and_join();
    }

private:
    void stop_and_join() {
        next_.store(jobs_.size());
        for (std::thread &t : pool_) {
            if (t.joinable()) {
                t.join();
            }
        }
    }

    void work() {
        try {
            Buffers buffers;
            size_t chunk = lanes_;
            while (run_chunk(buffers, chunk)) {
            }
        } catch (...) {
            // Buffers and the jobs hold no allocation: nothing is left here
            // to throw. The jobs of this thread's run are done, whatever
            // happened.
        }
    }

    // Takes up the next run of `chunk` jobs and hashes them; then makes the
    // next run longer if this one went quickly, or shorter. Returns false
    // when no job was left.
    bool run_chunk(Buffers &buffers, size_t &chunk) {
        const size_t n = jobs_.size();
        const size_t first = next_.fetch_add(chunk);
        if (first >= n) {
            return false;
        }
        const size_t end = std::min(n, first + chunk);
        const uint64_t started = now_ns();
        for (size_t from = first; from < end;) {
            from = run_part(from, end, buffers);
        }
        // Runs of quick jobs grow, so that handing them out costs little;
        // a slow one puts the run back to one lockstep group. Quick is
        // under 100 µs a job: a missing file, or one of a few KiB.
        const uint64_t per_job = (now_ns() - started) / (end - first);
        chunk = per_job < 100000 ? std::min(max_chunk_, 2 * chunk) : lanes_;
        return true;
    }

    // Opens the inputs of jobs [from, end), up to a lack of descriptors,
    // and hashes them in order. Returns where it stopped.
    size_t run_part(size_t from, size_t end, Buffers &buffers) {
        Input inputs[kMaxChunk];
        size_t finished[kMaxChunk];
        size_t nfinished = 0;
        size_t opened = 0;
        size_t stop = end;
        for (size_t i = from; i < end; ++i) {
            HashResult &r = results_[i];
            r = HashResult{};
            if (jobs_[i].skip) {
                settle(i);
                finished[nfinished++] = i;
                continue;
            }
            Input &input = inputs[i - from];
            if (!input.open(jobs_[i].name)) {
                const int err = input.open_error();
                if ((err == EMFILE || err == ENFILE) && opened > 0) {
                    stop = i;  // taken up again once these are closed
                    break;
                }
                fail(r, Failure::Errno, err);
                settle(i);
                finished[nfinished++] = i;
                continue;
            }
            ++opened;
            if (!input.stream()) {
                settle(i);
            }
        }
        publish(finished, nfinished);
        nfinished = 0;

        const bool lockstep = lib_ == nullptr && !limit_.active && lanes_ > 1;
        size_t group[kLanes];
        size_t m = 0;
        auto flush_group = [&] {
            if (m == 0) {
                return;
            }
            hash_group(group, m, inputs + 0, from, buffers);
            for (size_t k = 0; k < m; ++k) {
                inputs[group[k] - from].close();
            }
            publish(group, m);
            m = 0;
        };
        for (size_t i = from; i < stop; ++i) {
            Input &input = inputs[i - from];
            if (!input.is_open()) {
                continue;
            }
            if (lockstep && !input.stream()) {
                group[m++] = i;
                if (m == lanes_) {
                    flush_group();
                }
                continue;
            }
            flush_group();
            if (input.stream()) {
                wait_turn(i);
            }
            hash_one(i, input, buffers);
            input.close();
            if (input.stream()) {
                settle(i);
            }
            publish(&i, 1);
        }
        flush_group();
        return stop;
    }

    void hash_one(size_t i, Input &input, Buffers &buffers) {
        HashResult &r = results_[i];
        try {
            read_and_hash(lib_, jobs_[i], limit_, input, buffers, r);
        } catch (...) {
            fail(r, Failure::Errno, ENOMEM);  // --impl's copy of the input
        }
    }

    void hash_group(const size_t *group, size_t m, Input *inputs, size_t from, Buffers &buffers) {
        if (m == 1) {
            hash_one(group[0], inputs[group[0] - from], buffers);
            return;
        }
        Input *in[kLanes];
        HashResult *out[kLanes];
        for (size_t k = 0; k < m; ++k) {
            in[k] = &inputs[group[k] - from];
            out[k] = &results_[group[k]];
        }
        hash_lockstep(jobs_, group, m, in, out, buffers);
    }

    // Job i no longer holds back the inputs after it that must wait their
    // turn: it is no stream, or it has been read.
    void settle(size_t i) {
        settled_[i].store(1);
        if (turn_waiters_.load() > 0) {
            std::lock_guard<std::mutex> lock(turn_mutex_);
            turn_changed_.notify_all();
        }
    }

    void wait_turn(size_t i) {
        std::unique_lock<std::mutex> lock(turn_mutex_);
        turn_waiters_.fetch_add(1);
        for (;;) {
            while (frontier_ < i && settled_[frontier_].load() != 0) {
                ++frontier_;
            }
            if (frontier_ >= i) {
                break;
            }
            turn_changed_.wait(lock);
        }
        turn_waiters_.fetch_sub(1);
    }

    // Results of `list` are ready; the printer is woken only when it waits
    // for one of them.
    void publish(const size_t *list, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            done_[list[k]].store(1);
        }
        // Read after the stores, as await() reads done_ after storing
        // awaited_: one of the two sees the other.
        const size_t awaited = awaited_.load();
        for (size_t k = 0; k < count; ++k) {
            if (list[k] == awaited) {
                std::lock_guard<std::mutex> lock(print_mutex_);
                printed_.notify_one();
                return;
            }
        }
    }

    void await(size_t i) {
        if (done_[i].load(std::memory_order_acquire) != 0) {
            return;
        }
        std::unique_lock<std::mutex> lock(print_mutex_);
        awaited_.store(i);
        while (done_[i].load() == 0) {
            if (printed_.wait_for(lock, std::chrono::milliseconds(100)) == std::cv_status::timeout) {
                end_if_reader_gone();
            }
        }
        awaited_.store(kNone);
    }

    // The next line would end the run with SIGPIPE when the output is a
    // pipe that nobody reads any more (quilosum big... | head -1); it ends
    // now rather than after the hashing the line waits for. Where SIGPIPE
    // is ignored the run goes on, and that line's write fails.
    void end_if_reader_gone() {
        if (!output_is_pipe_ || reader_gone_) {
            return;
        }
        struct pollfd p = {STDOUT_FILENO, 0, 0};
        if (poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0) {
            reader_gone_ = true;
            raise(SIGPIPE);
        }
    }

    static constexpr size_t kNone = SIZE_MAX;

    const HashLibrary *lib_;
    const std::vector<HashJob> &jobs_;
    const BitLimit limit_;
    const size_t lanes_;      // inputs a thread hashes in lockstep
    const size_t max_chunk_;  // the longest run a thread takes up
    std::vector<HashResult> results_;
    std::unique_ptr<std::atomic<uint8_t>[]> settled_;  // see settle()
    std::unique_ptr<std::atomic<uint8_t>[]> done_;     // results_[i] is final
    std::atomic<size_t> next_{0};
    std::vector<std::thread> pool_;

    std::mutex turn_mutex_;
    std::condition_variable turn_changed_;
    std::atomic<int> turn_waiters_{0};
    size_t frontier_ = 0;  // under turn_mutex_: jobs before it are all settled

    std::mutex print_mutex_;
    std::condition_variable printed_;
    std::atomic<size_t> awaited_{kNone};
    const bool output_is_pipe_ = [] {
        struct stat st;
        return fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode);
    }();
    bool reader_gone_ = false;
};

}  // namespace

std::string failure_text(const HashResult &r, BitLimit limit) {
    switch (r.failure) {
    case Failure::Errno:
        return error_text(r.code);
    case Failure::Shrank:
        return "file shrank while being read";
    case Failure::BitsPastEnd:
        return "--bits " + std::to_string(limit.bits) + " asks for more than the input's " +
               std::to_string(r.input_bits) + " bits";
    case Failure::ImplTooLarge:
        return "larger than the " + std::to_string(whole_message_limit()) +
               " bytes that --impl hashes in one call; without --impl it is streamed";
    case Failure::ImplNoMemory:
        return "not enough memory for the reference library's padded copy";
    case Failure::ImplFailed:
        return "hashing failed with code " + std::to_string(r.code);
    case Failure::None:
        break;
    }
    return "";
}

unsigned default_threads() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) {
            return static_cast<unsigned>(n);
        }
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

void run_jobs(const HashLibrary *lib, const std::vector<HashJob> &jobs, BitLimit limit, unsigned threads,
              const std::function<void(size_t, const HashResult &)> &emit) {
    size_t work = 0;
    for (const HashJob &job : jobs) {
        work += job.skip ? 0 : 1;
    }
    // A thread holds the inputs of its run open at once: no more threads
    // than files may be opened, and runs no longer than each thread's share
    // of the descriptors, so that -j never fails with "Too many open files".
    const size_t descriptors = free_descriptors();
    const size_t most = std::min(work, descriptors);
    if (threads > most) {
        threads = static_cast<unsigned>(most);
    }
    const size_t share = std::min(work, descriptors) / std::max(threads, 1u);
    const size_t lanes = std::min(kLanes, std::max<size_t>(1, share));
    const size_t max_chunk = std::max(lanes, std::min(kMaxChunk, descriptors / std::max(threads, 1u)));
    // Workers hash and the calling thread prints; with no worker it does
    // both, a run of jobs at a time.
    JobRunner runner(lib, jobs, limit, lanes, max_chunk);
    if (threads > 1) {
        runner.start(threads);
    }
    runner.print(emit);
}

}  // namespace quilosum
