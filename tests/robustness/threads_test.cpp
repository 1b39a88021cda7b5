// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Several threads hash different messages with every library at once, each
// digest length, many rounds, and stream through libquilo's hashers; every
// digest must equal the one the same call gave on a single thread. Built under ThreadSanitizer too, where any shared
// write inside a library is reported as a race.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "libquilo_host.h"
#include "libraries.h"
#include "pattern.h"
#include "quilo_bench.h"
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
    for (const LibraryInfo &info : built_libraries()) {
        libs.push_back(std::make_unique<LoadedLibrary>(info));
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

// libquilo, freshly loaded so that the threads' first calls race to choose
// the engine: each thread streams its own messages through its own hasher,
// in updates of changing sizes, then hashes them as many-message sets, and
// must get the checking library's digests.
TEST(Threads, LibquiloHashersOnEveryThreadChooseTheEngineOnce) {
    LoadedLibrary check(checking_library());
    struct Stream {
        int32_t hashbitlen;
        std::vector<uint8_t> message;
        std::vector<uint8_t> expected;
    };
    std::vector<std::vector<Stream>> streams(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (const Variant &v : kVariants) {
            for (size_t len : {size_t{0}, size_t{1}, size_t{191}, size_t{192}, size_t{5000}}) {
                Stream s{v.hashbitlen, make_bytes(len, Fill::Random, 77 * t + len), {}};
                s.expected.resize(v.hashbitlen / 8);
                ASSERT_EQ(check.crypt_hash()(v.hashbitlen, s.message.data(), 8 * len, s.expected.data()), 0);
                streams[t].push_back(s);
            }
        }
    }
    Libquilo lib("");  // no engine asked for: the library picks the best
    std::atomic<bool> go{false};
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::string> engines(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            uint8_t probe[64];
            lib.hash(512, "x", 1, probe);  // the first call of every thread at once
            engines[t] = lib.engine();
            for (int round = 0; round < kRounds / 4; ++round) {
                for (const Stream &s : streams[t]) {
                    quilo_hasher h;
                    std::vector<uint8_t> digest(s.hashbitlen / 8);
                    lib.init(&h, s.hashbitlen);
                    for (size_t at = 0, step = 1 + round; at < s.message.size(); at += step, step = step * 3 % 257 + 1) {
                        lib.update(&h, s.message.data() + at, std::min(step, s.message.size() - at));
                    }
                    lib.final(&h, digest.data());
                    mismatches[t] += digest != s.expected;
                }
                // The same messages of each length as one many-message set,
                // and streamed through hashers updated together.
                for (const Variant &v : kVariants) {
                    std::vector<const void *> data;
                    std::vector<size_t> lens;
                    std::vector<uint8_t> expected;
                    for (const Stream &s : streams[t]) {
                        if (s.hashbitlen == v.hashbitlen) {
                            data.push_back(s.message.data());
                            lens.push_back(s.message.size());
                            expected.insert(expected.end(), s.expected.begin(), s.expected.end());
                        }
                    }
                    std::vector<uint8_t> digests(expected.size());
                    mismatches[t] += lib.hash_many(v.hashbitlen, data.size(), data.data(), lens.data(), digests.data()) != 0;
                    mismatches[t] += digests != expected;

                    std::vector<quilo_hasher> hashers(data.size());
                    std::vector<quilo_hasher *> ptrs;
                    for (quilo_hasher &h : hashers) {
                        lib.init(&h, v.hashbitlen);
                        ptrs.push_back(&h);
                    }
                    mismatches[t] += lib.update_many(ptrs.data(), ptrs.size(), data.data(), lens.data()) != 0;
                    for (size_t i = 0; i < hashers.size(); ++i) {
                        lib.final(&hashers[i], digests.data() + i * (v.hashbitlen / 8));
                    }
                    mismatches[t] += digests != expected;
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
        EXPECT_EQ(engines[t], engines[0]);
    }
}

// Runs `body` with file descriptor 1 sent to a temporary file; returns the
// number of bytes written there.
template <typename Body>
long stdout_bytes_of(Body body) {
    FILE *file = tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return -1;
    }
    fflush(stdout);
    const int saved = dup(1);
    dup2(fileno(file), 1);
    body();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    const long size = lseek(fileno(file), 0, SEEK_END);
    fclose(file);
    return size;
}

TEST(Threads, TwoKnownAnswerReportsBesideHashingThreads) {
    // The reports share nothing with the hashing calls but standard output:
    // two main_test runs at once, while other threads hash, each print their
    // whole report and return 0.
    const auto &libs = built_libraries();
    if (std::none_of(libs.begin(), libs.end(), [](const LibraryInfo &s) { return s.name == "bench"; })) {
        GTEST_SKIP() << "quilo_bench not built";
    }
    LoadedLibrary bench(library_named("bench"));
    auto main_test_fn = reinterpret_cast<quilo_report_fn>(bench.symbol("main_test"));
    ASSERT_NE(main_test_fn, nullptr);
    int32_t alone_rc = -1;
    const long alone = stdout_bytes_of([&] { alone_rc = main_test_fn(); });
    ASSERT_EQ(alone_rc, 0);
    ASSERT_GT(alone, 0);

    std::vector<std::unique_ptr<LoadedLibrary>> hashers;
    for (const LibraryInfo &info : libs) {
        hashers.push_back(std::make_unique<LoadedLibrary>(info));
    }
    std::atomic<int> reports_running{2};
    int32_t rc[2] = {-1, -1};
    std::vector<int> mismatches(hashers.size(), 0);
    const long both = stdout_bytes_of([&] {
        std::vector<std::thread> threads;
        for (size_t h = 0; h < hashers.size(); ++h) {
            threads.emplace_back([&, h] {
                const std::vector<uint8_t> msg = make_bytes(300, Fill::Random, h);
                std::vector<uint8_t> first(128), digest(128);
                hashers[h]->crypt_hash()(1024, msg.data(), 2397, first.data());
                do {
                    hashers[h]->crypt_hash()(1024, msg.data(), 2397, digest.data());
                    mismatches[h] += digest != first;
                } while (reports_running.load() != 0);
            });
        }
        for (int r = 0; r < 2; ++r) {
            threads.emplace_back([&, r] {
                rc[r] = main_test_fn();
                --reports_running;
            });
        }
        for (std::thread &th : threads) {
            th.join();
        }
    });
    EXPECT_EQ(rc[0], 0);
    EXPECT_EQ(rc[1], 0);
    EXPECT_EQ(both, 2 * alone) << "bytes of two reports written at once";
    for (size_t h = 0; h < hashers.size(); ++h) {
        EXPECT_EQ(mismatches[h], 0) << hashers[h]->info().name;
    }
}

}  // namespace
