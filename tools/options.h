// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Command-line options of quilosum.
#ifndef QUILOSUM_OPTIONS_H
#define QUILOSUM_OPTIONS_H

#include <stdint.h>

#include <string>
#include <vector>

namespace quilosum {

// Libquilo streams every input; the others name a library for --impl.
enum class Impl { Libquilo, Fast, Bench, Ref };
enum class Mode { Hash, Check, KatReport, SpeedReport, Help, Version };
enum class OutputForm { Plain, Tag, NoNames };
// What --check prints: of --quiet, --status and --warn the last one given
// counts, as in sha512sum.
enum class Verbosity { Normal, Quiet, Status, Warn };

struct Options {
    Mode mode = Mode::Hash;
    int32_t hashbitlen = 512;
    bool hashbitlen_given = false;  // check lists then accept only this length
    Impl impl = Impl::Libquilo;
    OutputForm form = OutputForm::Plain;
    bool zero = false;              // NUL-terminated lines, names not escaped
    int binary = -1;                // -b: 1, -t: 0, neither: -1; -b marks names with '*'
    bool has_bits = false;          // hash only the first `bits` bits
    uint64_t bits = 0;
    unsigned jobs = 0;              // 0: one per processor
    Verbosity verbosity = Verbosity::Normal;
    bool verbosity_given = false;
    bool strict = false;
    bool ignore_missing = false;
    std::vector<std::string> files;
};

// Parses argv. On a usage error prints the reason and a hint on standard
// error and returns false.
bool parse_options(int argc, char **argv, Options &opts);

void print_help();
void print_version();

}  // namespace quilosum

#endif  // QUILOSUM_OPTIONS_H
