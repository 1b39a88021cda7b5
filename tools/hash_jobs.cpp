#include "hash_jobs.h"

#include <dirent.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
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

}  // namespace

HashResult hash_input(const HashLibrary *lib, const HashJob &job, BitLimit limit) {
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
    uint8_t *buf = thread_buffer();
    uint64_t total = 0;
    bool at_end = false;
    while (total < wanted) {
        const size_t want = wanted - total < kChunkBytes ? static_cast<size_t>(wanted - total) : kChunkBytes;
        const ssize_t got = input.read(buf, want);
        if (got < 0) {
            result.error = error_text(errno);
            return result;
        }
        if (got == 0) {
            at_end = true;
            break;
        }
        total += static_cast<uint64_t>(got);
        if (!digest.add(buf, static_cast<size_t>(got), total == wanted ? last_bits : 0, result.error)) {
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
    // Each thread holds one input open at a time: no more threads than
    // files may be opened, so that -j never fails with "Too many open files".
    const size_t most = std::min(work, free_descriptors());
    if (threads > most) {
        threads = static_cast<unsigned>(most);
    }
    if (threads <= 1) {
        for (size_t i = 0; i < jobs.size(); ++i) {
            emit(i, jobs[i].skip ? HashResult{} : hash_input(lib, jobs[i], limit));
        }
        return;
    }

    // Workers take the next job by index, open it, hash it and publish its
    // result; the calling thread prints the results in order. Results are
    // small (a digest or a message), and each thread reads through its own
    // buffer, so memory does not grow with the inputs.
    std::vector<std::unique_ptr<HashResult>> results(jobs.size());
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<size_t> next{0};
    size_t awaited = 0;  // under `mutex`
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            auto r = std::make_unique<HashResult>();
            if (!jobs[i].skip) {
                *r = hash_input(lib, jobs[i], limit);
            }
            std::lock_guard<std::mutex> lock(mutex);
            results[i] = std::move(r);
            if (i == awaited) {  // wake the printer only for the result it waits for
                ready.notify_one();
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        std::unique_ptr<HashResult> r;
        {
            std::unique_lock<std::mutex> lock(mutex);
            awaited = i;
            ready.wait(lock, [&] { return results[i] != nullptr; });
            r = std::move(results[i]);
        }
        emit(i, *r);
    }
    for (std::thread &t : pool) {
        t.join();
    }
}

}  // namespace quilosum
