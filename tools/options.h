// Command-line options of quilosum.
#ifndef QUILOSUM_OPTIONS_H
#define QUILOSUM_OPTIONS_H

#include <stdint.h>

#include <string>
#include <vector>

namespace quilosum {

enum class Impl { Default, Fast, Bench, Ref };
enum class Mode { Hash, Check, KatReport, SpeedReport, Help, Version };
enum class OutputForm { Plain, Tag, NoNames };

struct Options {
    Mode mode = Mode::Hash;
    int32_t hashbitlen = 512;
    bool hashbitlen_given = false;  // check lists then accept only this length
    Impl impl = Impl::Default;
    OutputForm form = OutputForm::Plain;
    bool zero = false;              // NUL-terminated lines, names not escaped
    bool has_bits = false;          // hash only the first `bits` bits
    uint64_t bits = 0;
    unsigned jobs = 0;              // 0: one per processor
    bool quiet = false;
    bool status = false;
    bool strict = false;
    bool warn = false;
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
