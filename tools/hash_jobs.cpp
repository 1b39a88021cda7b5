#include "hash_jobs.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "message_source.h"

namespace quilosum {

HashResult hash_input(const HashLibrary &lib, const HashJob &job, BitLimit limit) {
    HashResult result;
    MessageSource source;
    if (!source.open(job.name, result.error)) {
        result.missing = source.missing();
        return result;
    }
    uint64_t bits = 8 * source.size();
    if (source.size() > UINT64_MAX / 8) {
        result.error = "input too long to count its bits";
        return result;
    }
    if (limit.active) {
        if (limit.bits > bits) {
            result.error = "--bits " + std::to_string(limit.bits) + " asks for more than the input's " +
                           std::to_string(bits) + " bits";
            return result;
        }
        bits = limit.bits;
    }
    result.digest.resize(static_cast<size_t>(job.hashbitlen) / 8);
    const int32_t rc = lib.crypt_hash(job.hashbitlen, source.data(), bits, result.digest.data());
    if (rc != 0) {
        result.digest.clear();
        result.error = rc == -3 ? "not enough memory for the reference library's padded copy"
                                : "hashing failed with code " + std::to_string(rc);
        return result;
    }
    result.ok = true;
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

void run_jobs(const HashLibrary &lib, const std::vector<HashJob> &jobs, BitLimit limit, unsigned threads,
              const std::function<void(size_t, const HashResult &)> &emit) {
    size_t work = 0;
    for (const HashJob &job : jobs) {
        work += job.skip ? 0 : 1;
    }
    if (threads > work) {
        threads = static_cast<unsigned>(work);
    }
    if (threads <= 1) {
        for (size_t i = 0; i < jobs.size(); ++i) {
            emit(i, jobs[i].skip ? HashResult{} : hash_input(lib, jobs[i], limit));
        }
        return;
    }

    // Workers take the next job by index and publish its result; the calling
    // thread prints the results in order. Results are small (a digest or a
    // message): the inputs themselves are unmapped as soon as they are hashed.
    std::vector<std::unique_ptr<HashResult>> results(jobs.size());
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            auto r = std::make_unique<HashResult>();
            if (!jobs[i].skip) {
                *r = hash_input(lib, jobs[i], limit);
            }
            std::lock_guard<std::mutex> lock(mutex);
            results[i] = std::move(r);
            ready.notify_one();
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
