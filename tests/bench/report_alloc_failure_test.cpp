// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The reports' allocations failing. malloc and free are interposed for the
// library loaded into this process: chosen requests fail, and every request
// and release made during a report is logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "libraries.h"
#include "quilo_bench.h"
#include "report_output.h"

extern "C" void *__libc_malloc(size_t);
extern "C" void __libc_free(void *);

namespace {

// A request of `size` bytes fails when it is the `nth` of that size (from
// 1) since arming.
struct Failure {
    size_t size;
    int nth;
};

struct Event {
    bool is_malloc;
    void *ptr;
    size_t size;  // of the request; 0 for a release
};

// Fixed storage: the interposer must not allocate while it logs.
constexpr size_t kMaxEvents = 4096;
Event g_events[kMaxEvents];
size_t g_event_count = 0;
bool g_armed = false;
std::vector<Failure> g_failures;
std::map<size_t, int> *g_seen = nullptr;

void log_event(bool is_malloc, void *ptr, size_t size) {
    if (g_event_count < kMaxEvents) {
        g_events[g_event_count++] = {is_malloc, ptr, size};
    }
}

}  // namespace

extern "C" void *malloc(size_t size) {
    if (!g_armed) {
        return __libc_malloc(size);
    }
    g_armed = false;  // the bookkeeping below may allocate
    const int count = ++(*g_seen)[size];
    bool fail = false;
    for (const Failure &f : g_failures) {
        fail = fail || (f.size == size && f.nth == count);
    }
    void *p = fail ? nullptr : __libc_malloc(size);
    log_event(true, p, size);
    g_armed = true;
    return p;
}

extern "C" void free(void *p) {
    if (g_armed && p != nullptr) {
        log_event(false, p, 0);
    }
    __libc_free(p);
}

namespace {

using namespace quilo_test;

// Runs a report with the given requests failing; returns its output.
Captured run_failing(quilo_report_fn report, std::vector<Failure> failures) {
    std::map<size_t, int> seen;
    return capture_output([&] {
        g_failures = std::move(failures);
        g_seen = &seen;
        g_event_count = 0;
        g_armed = true;
        const int32_t rc = report();
        g_armed = false;
        return rc;
    });
}

// Every buffer obtained during the report was released, and where one
// size's message and digest buffers were both obtained, the digest buffer
// (the later request) went first.
void expect_released_in_order() {
    ASSERT_LT(g_event_count, kMaxEvents);
    std::vector<void *> live;
    for (size_t i = 0; i < g_event_count; ++i) {
        const Event &e = g_events[i];
        if (e.is_malloc) {
            if (e.ptr != nullptr) {
                live.push_back(e.ptr);
            }
            continue;
        }
        ASSERT_FALSE(live.empty()) << "release of a buffer not obtained in the report";
        EXPECT_EQ(e.ptr, live.back()) << "buffers released out of order";
        live.erase(std::find(live.begin(), live.end(), e.ptr));
    }
    EXPECT_TRUE(live.empty()) << live.size() << " buffers never released";
}

TEST(ReportAllocation, KnownAnswerReportStopsAtTheSectionWithoutABuffer) {
    LoadedLibrary ref(library_named("ref"));
    LoadedLibrary bench(library_named("bench"));
    auto main_test_fn = reinterpret_cast<quilo_report_fn>(bench.symbol("main_test"));
    ASSERT_NE(main_test_fn, nullptr);

    // The digest buffer's size names the section whose allocation fails.
    const struct {
        size_t digest_bytes;
        int sections_printed;
    } cases[] = {{64, 0}, {96, 1}, {128, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.digest_bytes);
        const Captured run = run_failing(main_test_fn, {{c.digest_bytes, 1}});
        EXPECT_EQ(run.rc, 1);
        EXPECT_EQ(run.err, "malloc failed for digest buffer\n");
        EXPECT_EQ(run.out, expected_known_answer_sections(ref.crypt_hash(), c.sections_printed));
        expect_released_in_order();
    }
}

TEST(ReportAllocation, ThroughputReportLeavesOutExactlyTheFailingRows) {
    LoadedLibrary bench(library_named("bench"));
    auto mainspeed_fn = reinterpret_cast<quilo_report_fn>(bench.symbol("mainspeed"));
    ASSERT_NE(mainspeed_fn, nullptr);

    // The first 4097-byte request is the message of Quilo-512's 4097-byte
    // row. The second 96-byte request is the digest buffer of Quilo-768's
    // 1-byte row (its 0-byte row has no message buffer), whose message
    // buffer must then be released.
    const Captured run = run_failing(mainspeed_fn, {{4097, 1}, {96, 2}});
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(run.err, "malloc failed for msg buffer\nmalloc failed for digest buffer\n");
    expect_released_in_order();

    std::vector<std::string> want;
    for (const int32_t d : {512, 768, 1024}) {
        for (const SpeedRow &row : speed_rows()) {
            if ((d == 512 && row.size == 4097) || (d == 768 && row.size == 1)) {
                continue;
            }
            want.push_back(std::to_string(d) + " " + std::to_string(row.size));
        }
        want.push_back("separator");
    }
    std::vector<std::string> got;
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 66u);
    for (size_t i = 2; i < lines.size(); ++i) {
        if (lines[i] == std::string(72, '-')) {
            got.push_back("separator");
            continue;
        }
        int d = 0;
        size_t size = 0;
        ASSERT_EQ(sscanf(lines[i].c_str(), "%d %zu", &d, &size), 2) << lines[i];
        got.push_back(std::to_string(d) + " " + std::to_string(size));
    }
    EXPECT_EQ(got, want);
}

}  // namespace
