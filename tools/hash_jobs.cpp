// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "hash_jobs.h"

#include <dirent.h>
#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <condition_variable>
#include <memory>
#include <new>
#include <mutex>
#include <set>
#include <thread>

#include "input.h"
#include "quilo_hasher.h"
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
    // last byte count when last_bits is not 0.
    bool add(const uint8_t *p, size_t n, unsigned last_bits, std::string &error) {
        if (lib_ != nullptr) {
            if (message_.size() + n > whole_message_limit()) {
                error = "larger than the " + std::to_string(whole_message_limit()) +
                        " bytes that --impl hashes in one call; without --impl it is streamed";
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

    bool finish(std::vector<uint8_t> &digest, std::string &error) {
        digest.resize(static_cast<size_t>(hashbitlen_) / 8);
        if (lib_ == nullptr) {
            quilo_hasher_final(&hasher_, digest.data());
            return true;
        }
        const int32_t rc = lib_->crypt_hash(hashbitlen_, message_.empty() ? nullptr : message_.data(), bits_,
                                            digest.data());
        if (rc != 0) {
            digest.clear();
            error = rc == -3 ? "not enough memory for the reference library's padded copy"
                             : "hashing failed with code " + std::to_string(rc);
            return false;
        }
        return true;
    }

private:
    const HashLibrary *lib_;
    int32_t hashbitlen_;
    quilo_hasher hasher_;
    std::vector<uint8_t> message_;
    uint64_t bits_ = 0;
};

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

// Reads an input chunk by chunk, at most `wanted` bytes. Once an input
// proves long (a few full chunks), a helper thread reads the next chunk
// while the caller hashes the one before, so that copying out of the page
// cache or a pipe costs the hashing no time; two buffers, reused, keep the
// memory flat.
class ChunkReader {
public:
    ChunkReader(Input &input, uint64_t wanted, bool may_read_ahead)
        : input_(input), remaining_(wanted), may_read_ahead_(may_read_ahead) {}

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
            const size_t want = remaining_ < kChunkBytes ? static_cast<size_t>(remaining_) : kChunkBytes;
            uint8_t *buf = thread_buffer();
            const ssize_t got = want == 0 ? 0 : input_.read(buf, want);
            err = errno;
            if (got > 0) {
                remaining_ -= static_cast<uint64_t>(got);
                full_chunks_ += static_cast<size_t>(got) == kChunkBytes ? 1 : 0;
            }
            data = buf;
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
        try {
            buffers_.reset(new uint8_t[2 * kChunkBytes]);
            helper_ = std::thread([this] { read_ahead(); });
        } catch (const std::exception &) {
            buffers_.reset();
            return false;  // no thread or memory to spare: read in turn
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

HashResult read_and_hash(const HashLibrary *lib, const HashJob &job, BitLimit limit) {
    HashResult result;
    Input input;
    if (!input.open(job.name, result.error)) {
        result.missing = input.missing();
        return result;
    }
    // --bits reads the bytes its prefix needs and no more, so that it ends
    // on an endless stream too.
    const uint64_t wanted = limit.active ? limit.bits / 8 + (limit.bits % 8 != 0) : UINT64_MAX;
    const unsigned last_bits = limit.active ? static_cast<unsigned>(limit.bits % 8) : 0;
    Digest digest(lib, job.hashbitlen);
    // Read-ahead only for libquilo: --impl may give up on an input part way,
    // and the helper must never be left blocked on a pipe.
    ChunkReader reader(input, wanted, lib == nullptr);
    uint64_t total = 0;
    bool at_end = false;
    while (total < wanted) {
        const uint8_t *data = nullptr;
        int err = 0;
        const ssize_t got = reader.next(data, err);
        if (got < 0) {
            result.error = error_text(err);
            return result;
        }
        if (got == 0) {
            at_end = true;
            break;
        }
        total += static_cast<uint64_t>(got);
        if (!digest.add(data, static_cast<size_t>(got), total == wanted ? last_bits : 0, result.error)) {
            return result;
        }
    }
    if (at_end && input.shrank(total)) {
        result.error = "file shrank while being read";
        return result;
    }
    if (at_end && limit.active) {
        result.error = "--bits " + std::to_string(limit.bits) + " asks for more than the input's " +
                       std::to_string(8 * total) + " bits";
        return result;
    }
    result.ok = digest.finish(result.digest, result.error);
    return result;
}

}  // namespace

HashResult hash_input(const HashLibrary *lib, const HashJob &job, BitLimit limit) {
    try {
        return read_and_hash(lib, job, limit);
    } catch (const std::bad_alloc &) {
        // A read buffer or --impl's copy under a memory limit: this input
        // fails, the others go on.
        HashResult result;
        result.error = error_text(ENOMEM);
        return result;
    }
}

namespace {

// Inputs hashed together in lockstep (quilo_hasher_update_many), where
// libquilo's engine runs several states at once: up to four per worker.
constexpr size_t kLanes = 4;

// Lockstep takes whole inputs through libquilo: not --impl, not --bits (a
// prefix), and not inputs that may share a stream, which are read in turn.
bool lockstep_fits(const HashLibrary *lib, const HashJob &job, BitLimit limit) {
    return lib == nullptr && !limit.active && !job.skip && !read_in_turn(job.name);
}

// Hashes the `n` (at most kLanes) inputs jobs[at[k]] together: each read
// a chunk at a time (384 KiB, whole blocks at every digest length) into a
// buffer of its own, and all chunks of a round appended in one
// quilo_hasher_update_many call. An input that cannot be opened for want of
// descriptors while others are open is marked in `later` and left to the
// caller, so the worker goes on with the lanes it has.
void hash_lockstep(const std::vector<HashJob> &jobs, const size_t *at, size_t n, HashResult *results,
                   bool *later) {
    struct Lane {
        Input input;
        quilo_hasher h;
        uint64_t total = 0;
        bool reading = false;
    };
    Lane lanes[kLanes];
    size_t open = 0;
    for (size_t k = 0; k < n; ++k) {
        later[k] = false;
        results[k] = HashResult{};
        if (!lanes[k].input.open(jobs[at[k]].name, results[k].error)) {
            const int err = lanes[k].input.open_error();
            later[k] = open > 0 && (err == EMFILE || err == ENFILE);
            results[k].missing = lanes[k].input.missing();
            continue;
        }
        quilo_hasher_init(&lanes[k].h, jobs[at[k]].hashbitlen);
        lanes[k].reading = true;
        ++open;
    }
    std::unique_ptr<uint8_t[]> buffers;
    try {
        buffers.reset(new uint8_t[kLanes * kChunkBytes]);
    } catch (const std::bad_alloc &) {
        for (size_t k = 0; k < n; ++k) {
            if (lanes[k].reading) {
                results[k].error = error_text(ENOMEM);
            }
        }
        return;
    }
    while (open > 0) {
        quilo_hasher *hashers[kLanes];
        const void *data[kLanes];
        size_t lens[kLanes];
        size_t m = 0;
        for (size_t k = 0; k < n; ++k) {
            Lane &l = lanes[k];
            if (!l.reading) {
                continue;
            }
            uint8_t *buf = buffers.get() + k * kChunkBytes;
            const ssize_t got = l.input.read(buf, kChunkBytes);
            if (got > 0) {
                hashers[m] = &l.h;
                data[m] = buf;
                lens[m++] = static_cast<size_t>(got);
                l.total += static_cast<uint64_t>(got);
                continue;
            }
            l.reading = false;
            --open;
            if (got < 0) {
                results[k].error = error_text(errno);
            } else if (l.input.shrank(l.total)) {
                results[k].error = "file shrank while being read";
            } else {
                results[k].digest.resize(static_cast<size_t>(jobs[at[k]].hashbitlen) / 8);
                quilo_hasher_final(&l.h, results[k].digest.data());
                results[k].ok = true;
            }
        }
        quilo_hasher_update_many(hashers, m, data, lens);
    }
}

}  // namespace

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

namespace {

// Hands out the jobs to worker threads and their results, in order, to the
// calling thread. Inputs that may share a stream (read_in_turn) are read one
// at a time in job order: a worker that takes one before its turn leaves it
// waiting, and the worker that finishes the one before reads it next, so no
// thread idles on another's stream.
class JobRunner {
public:
    JobRunner(const HashLibrary *lib, const std::vector<HashJob> &jobs, BitLimit limit)
        : lib_(lib), jobs_(jobs), limit_(limit), results_(jobs.size()), done_(jobs.size(), 0),
          turn_(jobs.size(), kNoTurn) {
        lockstep_.assign(jobs.size(), 0);
        size_t turns = 0;
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (!jobs[i].skip && read_in_turn(jobs[i].name)) {
                turn_[i] = turns++;
            }
            lockstep_[i] = lockstep_fits(lib, jobs[i], limit);
        }
    }

    // Starts up to `threads` workers, each taking up to `group` inputs in
    // lockstep. A thread that cannot be created is no error: the run goes
    // on with those that started. Returns how many did.
    size_t start(unsigned threads, size_t group) {
        group_ = group;
        try {
            pool_.reserve(threads);
            for (unsigned t = 0; t < threads; ++t) {
                pool_.emplace_back([this] { work(); });
            }
        } catch (const std::exception &) {
        }
        return pool_.size();
    }

    void print(const std::function<void(size_t, const HashResult &)> &emit) {
        for (size_t i = 0; i < jobs_.size(); ++i) {
            HashResult r;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                awaited_ = i;
                ready_.wait(lock, [&] { return done_[i] != 0; });
                r = std::move(results_[i]);
            }
            emit(i, r);
        }
        for (std::thread &t : pool_) {
            t.join();
        }
    }

private:
    static constexpr size_t kNoTurn = SIZE_MAX;

    void work() {
        for (size_t i; (i = next_.fetch_add(1)) < jobs_.size();) {
            if (lockstep_[i] && group_ > 1) {
                work_lockstep(i);
                continue;
            }
            if (turn_[i] != kNoTurn) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (turn_[i] != turn_now_) {
                    waiting_.insert(i);
                    continue;
                }
            }
            for (;;) {
                publish(i, jobs_[i].skip ? HashResult{} : hash_input(lib_, jobs_[i], limit_));
                if (turn_[i] == kNoTurn) {
                    break;
                }
                std::lock_guard<std::mutex> lock(mutex_);
                ++turn_now_;
                if (waiting_.empty() || turn_[*waiting_.begin()] != turn_now_) {
                    break;  // whoever takes the next one up reads it
                }
                i = *waiting_.begin();
                waiting_.erase(waiting_.begin());
            }
        }
    }

    // Job `first` and the jobs right after it that fit, up to the group's
    // size, taken while no other worker has taken them, in lockstep.
    void work_lockstep(size_t first) {
        size_t at[kLanes] = {first};
        size_t n = 1;
        for (size_t j = next_.load(); n < group_ && j < jobs_.size() && lockstep_[j];) {
            if (next_.compare_exchange_weak(j, j + 1)) {
                at[n++] = j++;
            }
        }
        HashResult results[kLanes];
        bool later[kLanes];
        hash_lockstep(jobs_, at, n, results, later);
        for (size_t k = 0; k < n; ++k) {
            publish(at[k], later[k] ? hash_input(lib_, jobs_[at[k]], limit_) : std::move(results[k]));
        }
    }

    void publish(size_t i, HashResult r) {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[i] = std::move(r);
        done_[i] = 1;
        if (i == awaited_) {  // wake the printer only for the result it waits for
            ready_.notify_one();
        }
    }

    const HashLibrary *lib_;
    const std::vector<HashJob> &jobs_;
    const BitLimit limit_;
    std::vector<char> lockstep_;  // whether each job fits lockstep
    size_t group_ = 1;            // inputs a worker takes in lockstep
    std::atomic<size_t> next_{0};
    std::vector<std::thread> pool_;
    std::mutex mutex_;
    std::condition_variable ready_;
    // Under mutex_:
    std::vector<HashResult> results_;
    std::vector<char> done_;
    size_t awaited_ = 0;
    std::vector<size_t> turn_;  // each job's place among those read in turn; set before the workers start
    size_t turn_now_ = 0;       // the place whose input may be read now
    std::set<size_t> waiting_;  // jobs taken up before their turn
};

}  // namespace

void run_jobs(const HashLibrary *lib, const std::vector<HashJob> &jobs, BitLimit limit, unsigned threads,
              const std::function<void(size_t, const HashResult &)> &emit) {
    size_t work = 0;
    for (const HashJob &job : jobs) {
        work += job.skip ? 0 : 1;
    }
    // Each thread holds one input open at a time: no more threads than
    // files may be opened, so that -j never fails with "Too many open files".
    const size_t descriptors = free_descriptors();
    const size_t most = std::min(work, descriptors);
    if (threads > most) {
        threads = static_cast<unsigned>(most);
    }
    // The inputs spread over the workers, up to four in lockstep each, and
    // never more open at once than the limit allows.
    const size_t per_thread = std::min(work, descriptors) / std::max(threads, 1u);
    const size_t group = std::min(kLanes, std::max<size_t>(1, per_thread));
    // Workers hash and the calling thread prints. Results are small (a
    // digest or a message), and each thread reads through its own buffer, so
    // memory does not grow with the inputs.
    if (threads > 1) {
        JobRunner runner(lib, jobs, limit);
        if (runner.start(threads, group) > 0) {
            runner.print(emit);
            return;
        }
    }
    // One job after another on this thread, which also keeps inputs that
    // share a stream in order; runs of up to four that fit go in lockstep.
    for (size_t i = 0; i < jobs.size();) {
        size_t at[kLanes], n = 0;
        while (n < group && i + n < jobs.size() && lockstep_fits(lib, jobs[i + n], limit)) {
            at[n] = i + n;
            ++n;
        }
        if (n < 2) {
            emit(i, jobs[i].skip ? HashResult{} : hash_input(lib, jobs[i], limit));
            ++i;
            continue;
        }
        HashResult results[kLanes];
        bool later[kLanes];
        hash_lockstep(jobs, at, n, results, later);
        for (size_t k = 0; k < n; ++k) {
            emit(at[k], later[k] ? hash_input(lib, jobs[at[k]], limit) : results[k]);
        }
        i += n;
    }
}

}  // namespace quilosum
