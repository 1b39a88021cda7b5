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
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "check_mode.h"
#include "digest_lines.h"
#include "hash_jobs.h"
#include "input.h"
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
    const BitLimit limit{opts.has_bits, opts.bits};
    int status = 0;
    run_jobs(lib, jobs, limit, threads, [&](size_t i, const HashResult &r) {
        if (r.ok) {
            // Each line as soon as it is known, as sha512sum writes them: a
            // run that is killed keeps its finished lines, and a reader that
            // has gone stops the run at the next line.
            write_digest_line(stdout, style, opts.hashbitlen, jobs[i].name, r.digest, r.digest_size);
            fflush(stdout);
            return;
        }
        fprintf(stderr, "quilosum: %s: %s\n", quote_name(jobs[i].name).c_str(), failure_text(r, limit).c_str());
        status = 1;
    });
    return status;
}

// A closed descriptor 0, 1 or 2 would be handed to the first file opened,
// and "-" would then read that file, or results would be written into it.
// Each closed one gets an end of one pipe, the end its stream does not use
// (the write end for 0, the read end for 1 and 2), so that the stream's own
// use still fails as it would have: "-" with "Bad file descriptor", output
// with a write error. The pipe is a file that no name reaches but through
// those descriptors (/dev/stdin, /dev/fd/1), so such a name is told apart
// and fails as on a closed descriptor (see set_stand_in).
bool fill_standard_descriptors(bool closed[3]) {
    bool any = false;
    for (int fd = 0; fd < 3; ++fd) {
        closed[fd] = fcntl(fd, F_GETFD) < 0 && errno == EBADF;
        any = any || closed[fd];
    }
    if (!any) {
        return true;
    }
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
        return false;
    }
    // Out of the way of 0 to 2 first, where the pipe itself may have landed.
    const int read_end = fcntl(p[0], F_DUPFD_CLOEXEC, 3);
    const int write_end = fcntl(p[1], F_DUPFD_CLOEXEC, 3);
    close(p[0]);
    close(p[1]);
    struct stat st;
    if (read_end < 0 || write_end < 0 || fstat(read_end, &st) != 0) {
        return false;
    }
    for (int fd = 0; fd < 3; ++fd) {
        if (closed[fd] && dup2(fd == 0 ? write_end : read_end, fd) != fd) {
            return false;
        }
    }
    set_stand_in(st);
    close(read_end);
    close(write_end);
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
    bool closed[3];
    if (!quilosum::fill_standard_descriptors(closed)) {
        return 1;  // nowhere safe to put them, and perhaps nowhere to say so
    }
    // Names in messages keep the characters the terminal's encoding prints.
    setlocale(LC_CTYPE, "");
    quilosum::Options opts;
    int status;
    try {
        if (!quilosum::parse_options(argc, argv, opts)) {
            return 1;
        }
        status = quilosum::run(opts);
    } catch (const std::bad_alloc &) {
        fflush(stdout);
        fputs("quilosum: memory exhausted\n", stderr);
        return 1;
    }
    // A full disk or a closed pipe must not pass for success. As sha512sum
    // (coreutils' close_stdout) does: a write that failed on the way, or a
    // final flush or close that fails, is a write error, and the reason is
    // given only when the last step failed. Closing a standard output that
    // was closed from the start fails with EBADF, an error only when there
    // was something to write.
    const bool failed_before = ferror(stdout) != 0;
    const bool pending = __fpending(stdout) != 0;
    bool failed_now = false;
    int err = 0;
    if (fflush(stdout) != 0) {
        failed_now = true;
        err = errno;
    } else if (closed[1]) {
        failed_now = true;
        err = EBADF;
    }
    if (failed_before || (failed_now && (pending || err != EBADF))) {
        if (failed_now) {
            fprintf(stderr, "quilosum: write error: %s\n", quilosum::error_text(err).c_str());
        } else {
            fputs("quilosum: write error\n", stderr);
        }
        return 1;
    }
    return status;
}
