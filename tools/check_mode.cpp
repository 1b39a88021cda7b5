// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "check_mode.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "digest_lines.h"
#include "hash_jobs.h"
#include "input.h"
#include "list_reader.h"
#include "quote.h"

namespace quilosum {
namespace {

// How a list is named in messages, quoted as sha512sum quotes it.
std::string list_label(const std::string &name) { return quote_name(name == "-" ? "standard input" : name); }

// Per-list counts. Entries counts every line that parsed as an entry, readable or not; ignored
// lines are counted nowhere.
struct Tally {
    size_t malformed = 0;
    size_t unreadable = 0;
    size_t mismatched = 0;
    size_t matched = 0;
    size_t entries = 0;
};

// Prints nothing for zero, and the singular wording only for exactly one.
void print_warning(size_t n, const char *one, const char *many) {
    if (n > 0) {
        fprintf(stderr, "quilosum: WARNING: %zu %s\n", n, n == 1 ? one : many);
    }
}

// One list being checked, batch by batch.
class ListCheck {
public:
    // Keeps references to opts, list and form, so they must outlive the check; form is shared by
    // every list of one run.
    ListCheck(const HashLibrary *lib, const Options &opts, unsigned threads, const std::string &list,
              NameForm &form)
        : lib_(lib), opts_(opts), threads_(threads), list_(list), form_(form) {}

    bool run() {
        int fd = list_ == "-" ? STDIN_FILENO : open(list_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        // The descriptor is closed and reported as ENOENT, like a list that does not exist.
        if (fd >= 0 && fd != STDIN_FILENO && fstat(fd, &st) == 0 && is_stand_in(st)) {
            close(fd);  // a name for a standard descriptor that was closed
            fd = -1;
            errno = ENOENT;
        }
        if (fd < 0) {
            fprintf(stderr, "quilosum: %s: %s\n", quote_name(list_).c_str(), error_text(errno).c_str());
            return false;
        }
        ListReader reader(fd);
        std::vector<ListLine> batch;
        bool more;
        // A do-while, so the batch returned together with "no more" is still checked.
        do {
            more = reader.next_batch(batch);
            check_batch(batch);
        } while (more);
        if (fd != STDIN_FILENO) {
            close(fd);
        }
        // Lines read before the error have already been checked and printed; the summary is
        // skipped.
        if (reader.error() != 0) {
            // sha512sum's words, which give no reason.
            fprintf(stderr, "quilosum: %s: read error\n", list_label(list_).c_str());
            return false;
        }
        return summarize();
    }

private:
    void check_batch(const std::vector<ListLine> &lines) {
        // Zero lets each line's tag or digit count choose the length.
        const int32_t required_bits = opts_.hashbitlen_given ? opts_.hashbitlen : 0;
        // One job per line, so that warnings about bad lines come out in
        // their place among the results.
        std::vector<HashJob> jobs(lines.size());
        std::vector<CheckLine> entries(lines.size());
        std::vector<LineKind> kinds(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            // A too-long line goes to the long parser, whose verdict is the one the whole line
            // would get.
            kinds[i] = lines[i].too_long ? parse_long_check_line(lines[i].long_line, required_bits, form_, entries[i])
                                         : parse_check_line(lines[i].text, required_bits, form_, entries[i]);
            // As sha512sum: "-" in a list read from standard input would
            // read the rest of the list.
            if (kinds[i] == LineKind::Entry && list_ == "-" && entries[i].name == "-") {
                kinds[i] = LineKind::Malformed;
            }
            // A name longer than any path fails at open; it is not tried.
            jobs[i].skip = kinds[i] != LineKind::Entry || entries[i].name_cut;
            jobs[i].name = entries[i].name;
            jobs[i].hashbitlen = entries[i].hashbitlen;
        }
        const size_t first_line = line_number_ + 1;
        line_number_ += lines.size();
        const bool status_only = opts_.verbosity == Verbosity::Status;
        const BitLimit limit{opts_.has_bits, opts_.bits};
        // Results arrive on this thread in line order, so output keeps list order.
        run_jobs(lib_, jobs, limit, threads_, [&](size_t i, const HashResult &r) {
            if (kinds[i] == LineKind::Ignored) {
                return;
            }
            if (kinds[i] == LineKind::Malformed) {
                ++tally_.malformed;
                if (opts_.verbosity == Verbosity::Warn) {
                    // Flushing stdout first keeps the warning after the results already written.
                    fflush(stdout);
                    fprintf(stderr, "quilosum: %s: %zu: improperly formatted Quilo checksum line\n",
                            list_label(list_).c_str(), first_line + i);
                }
                return;
            }
            // Counted before the --ignore-missing skip, so a list of only missing files is not
            // reported as having no lines.
            ++tally_.entries;
            const std::string &name = entries[i].name;
            const bool cut = entries[i].name_cut;
            if (cut || !r.ok) {
                // Only a missing file is skipped silently; a cut name always counts as unreadable.
                if (!cut && opts_.ignore_missing && r.missing()) {
                    return;
                }
                ++tally_.unreadable;
                fflush(stdout);
                // A cut name was never opened, so its reason is ENAMETOOLONG.
                const std::string why = cut ? error_text(ENAMETOOLONG) : failure_text(r, limit);
                fprintf(stderr, "quilosum: %s: %s\n", quote_name(name).c_str(), why.c_str());
                if (!status_only) {
                    write_check_name(stdout, name);
                    fputs("FAILED open or read\n", stdout);
                    fflush(stdout);
                }
                return;
            }
            const std::vector<uint8_t> &want = entries[i].digest;
            // A digest of another length counts as a mismatch without comparing bytes.
            const bool match = r.digest_size == want.size() && memcmp(r.digest, want.data(), want.size()) == 0;
            ++(match ? tally_.matched : tally_.mismatched);
            // Quiet hides only OK lines; Status prints no per-file line.
            if (!status_only && !(match && opts_.verbosity == Verbosity::Quiet)) {
                // Each line as soon as it is known, as sha512sum writes them.
                write_check_name(stdout, name);
                fputs(match ? "OK\n" : "FAILED\n", stdout);
                fflush(stdout);
            }
        });
    }

    bool summarize() const {
        // A list of only comments or blank lines fails here.
        if (tally_.entries == 0) {
            fprintf(stderr, "quilosum: %s: no properly formatted checksum lines found\n", list_label(list_).c_str());
            return false;
        }
        const bool status_only = opts_.verbosity == Verbosity::Status;
        if (!status_only) {
            print_warning(tally_.malformed, "line is improperly formatted", "lines are improperly formatted");
            print_warning(tally_.unreadable, "listed file could not be read", "listed files could not be read");
            print_warning(tally_.mismatched, "computed checksum did NOT match", "computed checksums did NOT match");
        }
        // As sha512sum: with --ignore-missing a list passes only if some
        // file matched, and says so when none did, whatever else failed.
        if (opts_.ignore_missing && tally_.matched == 0) {
            if (!status_only) {
                fprintf(stderr, "quilosum: %s: no file was verified\n", list_label(list_).c_str());
            }
            return false;
        }
        // Malformed lines fail the list only under --strict.
        return tally_.mismatched == 0 && tally_.unreadable == 0 && !(opts_.strict && tally_.malformed > 0);
    }

    const HashLibrary *lib_;
    const Options &opts_;
    const unsigned threads_;
    const std::string &list_;
    NameForm &form_;
    Tally tally_;
    size_t line_number_ = 0;
};

}  // namespace

int check_lists(const HashLibrary *lib, const Options &opts) {
    const std::vector<std::string> lists = opts.files.empty() ? std::vector<std::string>{"-"} : opts.files;
    // Zero jobs means one thread per processor this process may run on.
    const unsigned threads = opts.jobs != 0 ? opts.jobs : default_threads();
    NameForm form = NameForm::Unknown;  // held across lists, as sha512sum does
    bool ok = true;
    for (const std::string &list : lists) {
        // run() comes before "&& ok" so that every list is checked even after one has failed.
        ok = ListCheck(lib, opts, threads, list, form).run() && ok;
    }
    return ok ? 0 : 1;
}

}  // namespace quilosum
