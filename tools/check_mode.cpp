#include "check_mode.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "digest_lines.h"
#include "hash_jobs.h"
#include "quote.h"

namespace quilosum {
namespace {

// How a list is named in messages, quoted as sha512sum quotes it.
std::string list_label(const std::string &name) { return quote_name(name == "-" ? "standard input" : name); }

struct Tally {
    size_t malformed = 0;
    size_t unreadable = 0;
    size_t mismatched = 0;
    size_t matched = 0;
    size_t entries = 0;
};

void print_warning(size_t n, const char *one, const char *many) {
    if (n > 0) {
        fprintf(stderr, "quilosum: WARNING: %zu %s\n", n, n == 1 ? one : many);
    }
}

bool read_lines(const std::string &list, std::vector<std::string> &lines) {
    FILE *in = list == "-" ? stdin : fopen(list.c_str(), "r");
    if (in == nullptr) {
        fprintf(stderr, "quilosum: %s: %s\n", quote_name(list).c_str(), error_text(errno).c_str());
        return false;
    }
    char *buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&buf, &cap, in)) >= 0) {
        std::string line(buf, static_cast<size_t>(n));
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    free(buf);
    const bool ok = !ferror(in);
    if (!ok) {
        fprintf(stderr, "quilosum: %s: %s\n", quote_name(list).c_str(), error_text(errno).c_str());
    }
    if (in != stdin) {
        fclose(in);
    }
    return ok;
}

bool check_list(const HashLibrary *lib, const Options &opts, unsigned threads, const std::string &list) {
    std::vector<std::string> lines;
    if (!read_lines(list, lines)) {
        return false;
    }
    const int32_t required_bits = opts.hashbitlen_given ? opts.hashbitlen : 0;

    // One job per line, so that warnings about bad lines come out in their
    // place among the results.
    std::vector<HashJob> jobs(lines.size());
    std::vector<CheckLine> entries(lines.size());
    std::vector<LineKind> kinds(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        kinds[i] = parse_check_line(lines[i], required_bits, entries[i]);
        jobs[i].skip = kinds[i] != LineKind::Entry;
        jobs[i].name = entries[i].name;
        jobs[i].hashbitlen = entries[i].hashbitlen;
    }

    Tally tally;
    const bool status_only = opts.verbosity == Verbosity::Status;
    const BitLimit limit{opts.has_bits, opts.bits};
    run_jobs(lib, jobs, limit, threads, [&](size_t i, const HashResult &r) {
        if (kinds[i] == LineKind::Ignored) {
            return;
        }
        if (kinds[i] == LineKind::Malformed) {
            ++tally.malformed;
            if (opts.verbosity == Verbosity::Warn) {
                fflush(stdout);
                fprintf(stderr, "quilosum: %s: %zu: improperly formatted Quilo checksum line\n",
                        list_label(list).c_str(), i + 1);
            }
            return;
        }
        ++tally.entries;
        const std::string &name = entries[i].name;
        if (!r.ok) {
            if (opts.ignore_missing && r.missing) {
                return;
            }
            ++tally.unreadable;
            fflush(stdout);
            fprintf(stderr, "quilosum: %s: %s\n", quote_name(name).c_str(), r.error.c_str());
            if (!status_only) {
                write_check_name(stdout, name);
                fputs("FAILED open or read\n", stdout);
            }
            return;
        }
        const bool match = r.digest == entries[i].digest;
        ++(match ? tally.matched : tally.mismatched);
        if (!status_only && !(match && opts.verbosity == Verbosity::Quiet)) {
            write_check_name(stdout, name);
            fputs(match ? "OK\n" : "FAILED\n", stdout);
        }
    });
    fflush(stdout);

    if (tally.entries == 0) {
        fprintf(stderr, "quilosum: %s: no properly formatted checksum lines found\n", list_label(list).c_str());
        return false;
    }
    if (!status_only) {
        print_warning(tally.malformed, "line is improperly formatted", "lines are improperly formatted");
        print_warning(tally.unreadable, "listed file could not be read", "listed files could not be read");
        print_warning(tally.mismatched, "computed checksum did NOT match", "computed checksums did NOT match");
    }
    if (opts.ignore_missing && tally.matched + tally.mismatched + tally.unreadable == 0) {
        if (!status_only) {
            fprintf(stderr, "quilosum: %s: no file was verified\n", list_label(list).c_str());
        }
        return false;
    }
    return tally.mismatched == 0 && tally.unreadable == 0 && !(opts.strict && tally.malformed > 0);
}

}  // namespace

int check_lists(const HashLibrary *lib, const Options &opts) {
    const std::vector<std::string> lists = opts.files.empty() ? std::vector<std::string>{"-"} : opts.files;
    const unsigned threads = opts.jobs != 0 ? opts.jobs : default_threads();
    bool ok = true;
    for (const std::string &list : lists) {
        ok = check_list(lib, opts, threads, list) && ok;
    }
    return ok ? 0 : 1;
}

}  // namespace quilosum
