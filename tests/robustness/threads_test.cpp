// Several threads hash different messages with every library at once, each
// digest length, many rounds; every digest must equal the one the same call
// gave on a single thread. Built under ThreadSanitizer too, where any shared
// write inside a library is reported as a race.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "libraries.h"
#include "pattern.h"
#include "quilo_fast.h"

using namespace quilo_test;

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 40;

// Bit lengths around the rate boundaries of all three digest lengths, plus a
// few blocks' worth, so the threads run every path of the sponges.
constexpr uint64_t kLengths[] = {0, 1, 510, 512, 1023, 1534, 1536, 1537, 2053, 4096 + 5};

struct Job {
    quilo_crypthash_fn crypt_hash;
    quilo1024_hash_fn hash1024;  // set for the direct Quilo-1024 export
    int32_t hashbitlen;
    std::vector<uint8_t> message;
    uint64_t databitlen;
    std::vector<uint8_t> expected;  // the single-threaded digest
};

std::vector<uint8_t> run(const Job &job) {
    std::vector<uint8_t> digest(static_cast<size_t>(job.hashbitlen / 8));
    if (job.hash1024 != nullptr) {
        job.hash1024(job.message.data(), job.databitlen, digest.data());
    } else if (job.crypt_hash(job.hashbitlen, job.message.data(), job.databitlen, digest.data()) != 0) {
        digest.clear();
    }
    return digest;
}

TEST(Threads, EveryLibraryAtOnceGivesTheSingleThreadedDigests) {
    std::vector<std::unique_ptr<LoadedLibrary>> libs;
    for (const LibrarySpec &spec : built_libraries()) {
        libs.push_back(std::make_unique<LoadedLibrary>(spec));
    }

    // Each thread gets its own messages: the seed depends on the thread.
    std::vector<std::vector<Job>> jobs(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (const auto &lib : libs) {
            auto hash1024 = reinterpret_cast<quilo1024_hash_fn>(lib->symbol("quilo1024_hash"));
            for (const Variant &v : kVariants) {
                for (uint64_t len : kLengths) {
                    const uint64_t seed = 1000 * static_cast<uint64_t>(t) + len + v.hashbitlen;
                    Job job{lib->crypt_hash(), nullptr, v.hashbitlen,
                            make_bytes(static_cast<size_t>((len + 7) / 8), Fill::Random, seed), len, {}};
                    jobs[t].push_back(job);
                    if (hash1024 != nullptr && v.hashbitlen == 1024) {
                        job.hash1024 = hash1024;
                        jobs[t].push_back(job);
                    }
                }
            }
        }
        for (Job &job : jobs[t]) {
            job.expected = run(job);
            ASSERT_EQ(job.expected.size(), static_cast<size_t>(job.hashbitlen / 8));
        }
    }

    std::atomic<bool> go{false};
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int round = 0; round < kRounds; ++round) {
                // Start each thread at a different job, so that the same
                // library and length run on several threads at the same time.
                const size_t n = jobs[t].size();
                for (size_t i = 0; i < n; ++i) {
                    const Job &job = jobs[t][(i + static_cast<size_t>(t * 7 + round)) % n];
                    if (run(job) != job.expected) {
                        ++mismatches[t];
                    }
                }
            }
        });
    }
    go.store(true);
    for (std::thread &th : threads) {
        th.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

}  // namespace
