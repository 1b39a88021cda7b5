// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// mainspeed's report: hashing throughput for each digest length and 21
// message sizes, timed with the time-stamp counter and the wall clock.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>

#include "internal.h"

namespace {

const char kSeparator[] =
    "------------------------------------------------------------------------";

const int32_t digest_lengths[3] = {512, 768, 1024};

const size_t msg_sizes[21] = {
    0,    1,    8,    16,   32,    64,    65,    128,   256,    512,    1024,
    2048, 4096, 4097, 8192, 16384, 32768, 65536, 65537, 131072, 1048576,
};

// Fewer calls for larger messages, so every size takes a similar time.
size_t repeat_count(size_t size) {
    if (size <= 64) {
        return 30000;
    }
    if (size <= 4096) {
        return 12000;
    }
    if (size <= 65536) {
        return 3000;
    }
    return 300;
}

// Start of the timed window: CPUID keeps earlier instructions from
// drifting past the counter read.
inline uint64_t counter_start() {
    uint32_t lo, hi;
    __asm__ __volatile__("cpuid\n\trdtsc"
                         : "=a"(lo), "=d"(hi)
                         : "a"(0)
                         : "rbx", "rcx", "memory");
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// End of the timed window: RDTSCP waits for the work before it, and CPUID
// keeps later instructions from starting before the read. The processor
// identifier RDTSCP leaves in ECX is discarded.
inline uint64_t counter_end() {
    uint32_t lo, hi;
    __asm__ __volatile__("rdtscp\n\tmov %%eax, %0\n\tmov %%edx, %1\n\txor %%eax, %%eax\n\tcpuid"
                         : "=r"(lo), "=r"(hi)
                         :
                         : "rax", "rbx", "rcx", "rdx", "memory");
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

double seconds(const struct timeval &tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 0.000001;
}

// Byte i is (131 i + 17) mod 256: every byte value, period 256.
void fill_pattern(uint8_t *buf, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        buf[i] = static_cast<uint8_t>(131 * i + 17);
    }
}

void report_error(const char *message, size_t length) { fwrite(message, 1, length, stderr); }

// One table row; nothing is printed when a buffer or the warm-up fails.
void measure(int32_t d, size_t n) {
    static const char msg_failed[] = "malloc failed for msg buffer\n";
    static const char digest_failed[] = "malloc failed for digest buffer\n";

    volatile uint8_t sink = 0;
    const size_t repeats = repeat_count(n);

    uint8_t *msg = nullptr;
    if (n != 0) {
        msg = static_cast<uint8_t *>(malloc(n));
        if (msg == nullptr) {
            report_error(msg_failed, sizeof msg_failed - 1);
            return;
        }
        fill_pattern(msg, n);
    }
    uint8_t *digest = static_cast<uint8_t *>(malloc(static_cast<size_t>(d / 8)));
    if (digest == nullptr) {
        free(msg);
        report_error(digest_failed, sizeof digest_failed - 1);
        return;
    }
    const uint64_t databitlen = 8 * static_cast<uint64_t>(n);

    for (int i = 0; i < 8; ++i) {
        const int32_t rc = bench_crypt_hash(d, msg, databitlen, digest);
        if (rc != 0) {
            fprintf(stderr, "CryptHash warm-up failed, rc = %d\n", rc);
            free(digest);
            free(msg);
            return;
        }
    }

    struct timeval start, end;
    const uint64_t t0 = counter_start();
    gettimeofday(&start, nullptr);
    for (size_t i = 0; i < repeats; ++i) {
        bench_crypt_hash(d, msg, databitlen, digest);
        sink = sink ^ digest[0];
    }
    gettimeofday(&end, nullptr);
    const uint64_t t1 = counter_end();
    // Read once: the calls above had to produce it.
    const uint8_t consumed = sink;
    (void)consumed;

    const double elapsed = seconds(end) - seconds(start);
    const double total = static_cast<double>(static_cast<uint64_t>(n)) * static_cast<double>(repeats);
    const double mbps = elapsed > 0 ? total * 8.0 / 1000000.0 / elapsed : 0.0;
    const double ticks_per_byte = total > 0 ? static_cast<double>(t1 - t0) / total : 0.0;

    printf("%-8d%-12zu%-10zu%-14.2f%-14.3f", d, n, repeats, mbps, ticks_per_byte);
    for (int i = 0; i < 16; ++i) {
        printf("%02x", digest[i]);
    }
    putc('\n', stdout);
    free(digest);
    free(msg);
}

}  // namespace

int32_t throughput_report(void) {
    printf("%-8s%-12s%-10s%-14s%-14s%s\n", "Digest", "Msg(B)", "Repeat", "Mbps", "cyc/B",
           "DigestHead16");
    puts(kSeparator);
    for (const int32_t d : digest_lengths) {
        for (const size_t n : msg_sizes) {
            measure(d, n);
        }
        puts(kSeparator);
    }
    return 0;
}
