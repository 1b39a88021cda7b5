// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// quilosum: prints or checks Quilo digests of files, in the manner of
// sha512sum. Inputs are read in chunks and streamed through libquilo;
// --impl instead hands each whole input to one of the three libraries,
// loaded with dlopen from the library directory beside the executable (see
// libraries.cpp), to cross-check them.
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "check_mode.h"
#include "digest_lines.h"
#include "hash_jobs.h"
#include "libraries.h"
#include "options.h"
#include "quote.h"

namespace quilosum {
namespace {

int hash_files(const HashLibrary *lib, const Options &opts) {
    std::vector<HashJob> jobs;
    for (const std::string &name : opts.files.empty() ? std::vector<std::string>{"-"} : opts.files) {
        HashJob job;
        job.name = name;
        job.hashbitlen = opts.hashbitlen;
        jobs.push_back(job);
    }
    const unsigned threads = opts.jobs != 0 ? opts.jobs : default_threads();
    const LineStyle style{opts.form, opts.zero, opts.binary == 1};
    int status = 0;
    run_jobs(lib, jobs, BitLimit{opts.has_bits, opts.bits}, threads, [&](size_t i, const HashResult &r) {
        if (r.ok) {
            write_digest_line(stdout, style, opts.hashbitlen, jobs[i].name, r.digest);
            return;
        }
        // Flushed first so that a terminal shows the message in its place.
        fflush(stdout);
        fprintf(stderr, "quilosum: %s: %s\n", quote_name(jobs[i].name).c_str(), r.error.c_str());
        status = 1;
    });
    return status;
}

// A closed descriptor 0, 1 or 2 would be handed to the first file opened,
// and "-" would then read that file, or results would be written into it.
// Each closed one gets /dev/null in the direction its stream does not use,
// so that the stream's own use still fails as it would have: "-" with "Bad
// file descriptor", output with a write error, and a failure stays one.
bool fill_standard_descriptors() {
    const int unusable[3] = {O_WRONLY, O_RDONLY, O_RDONLY};
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        const int got = open("/dev/null", unusable[fd]);  // the lowest free one: fd
        if (got != fd) {
            if (got >= 0) {
                close(got);
            }
            return false;
        }
    }
    return true;
}

int run_report(const char *symbol, const char *option) {
    const quilo_report_fn report = load_report(symbol, option);
    if (report == nullptr) {
        return 1;
    }
    fflush(stdout);
    return report();
}

int run(const Options &opts) {
    switch (opts.mode) {
    case Mode::Help:
        print_help();
        return 0;
    case Mode::Version:
        print_version();
        return 0;
    case Mode::KatReport:
        return run_report("main_test", "--kat");
    case Mode::SpeedReport:
        return run_report("mainspeed", "--speed");
    case Mode::Hash:
    case Mode::Check:
        break;
    }
    HashLibrary loaded;
    const HashLibrary *lib = nullptr;  // libquilo
    if (opts.impl != Impl::Libquilo) {
        if (!load_hash_library(opts.impl, loaded)) {
            return 1;
        }
        lib = &loaded;
    }
    return opts.mode == Mode::Check ? check_lists(lib, opts) : hash_files(lib, opts);
}

}  // namespace
}  // namespace quilosum

int main(int argc, char **argv) {
    if (!quilosum::fill_standard_descriptors()) {
        return 1;  // nowhere safe to put them, and perhaps nowhere to say so
    }
    // Names in messages keep the characters the terminal's encoding prints.
    setlocale(LC_CTYPE, "");
    quilosum::Options opts;
    if (!quilosum::parse_options(argc, argv, opts)) {
        return 1;
    }
    int status = quilosum::run(opts);
    // A full disk or a closed pipe must not pass for success. As sha512sum
    // does, the reason is given when the last write is the one that failed.
    const bool failed_before = ferror(stdout) != 0;
    const bool failed_now = fflush(stdout) != 0;
    if (failed_now) {
        fprintf(stderr, "quilosum: write error: %s\n", quilosum::error_text(errno).c_str());
    } else if (failed_before) {
        fputs("quilosum: write error\n", stderr);
    }
    return failed_before || failed_now ? 1 : status;
}
