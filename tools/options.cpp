#include "options.h"

#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace quilosum {
namespace {

enum LongOnly {
    kTag = 256,
    kNoNames,
    kBits,
    kImpl,
    kQuiet,
    kStatus,
    kStrict,
    kIgnoreMissing,
    kKat,
    kSpeed,
    kHelp,
    kVersion,
};

const option kLongOptions[] = {
    {"algorithm", required_argument, nullptr, 'a'},
    {"check", no_argument, nullptr, 'c'},
    {"jobs", required_argument, nullptr, 'j'},
    {"warn", no_argument, nullptr, 'w'},
    {"zero", no_argument, nullptr, 'z'},
    {"tag", no_argument, nullptr, kTag},
    {"no-names", no_argument, nullptr, kNoNames},
    {"bits", required_argument, nullptr, kBits},
    {"impl", required_argument, nullptr, kImpl},
    {"quiet", no_argument, nullptr, kQuiet},
    {"status", no_argument, nullptr, kStatus},
    {"strict", no_argument, nullptr, kStrict},
    {"ignore-missing", no_argument, nullptr, kIgnoreMissing},
    {"kat", no_argument, nullptr, kKat},
    {"speed", no_argument, nullptr, kSpeed},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

bool usage_error(const char *fmt, const char *arg) {
    fputs("quilosum: ", stderr);
    fprintf(stderr, fmt, arg);
    fputs("\nTry 'quilosum --help' for more information.\n", stderr);
    return false;
}

// Plain decimal digits only: strtoull alone would accept signs and spaces.
bool parse_u64(const char *text, uint64_t &value) {
    if (*text < '0' || *text > '9') {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    const unsigned long long v = strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0') {
        return false;
    }
    value = v;
    return true;
}

bool set_mode(Options &opts, Mode mode, const char *name) {
    if (opts.mode != Mode::Hash && opts.mode != mode) {
        return usage_error("%s cannot be combined with another mode", name);
    }
    opts.mode = mode;
    return true;
}

}  // namespace

bool parse_options(int argc, char **argv, Options &opts) {
    opterr = 0;
    int opt;
    while ((opt = getopt_long(argc, argv, ":a:cj:wz", kLongOptions, nullptr)) != -1) {
        uint64_t v = 0;
        switch (opt) {
        case 'a':
            if (!parse_u64(optarg, v) || (v != 512 && v != 768 && v != 1024)) {
                return usage_error("invalid digest length '%s' (512, 768 or 1024)", optarg);
            }
            opts.hashbitlen = static_cast<int32_t>(v);
            opts.hashbitlen_given = true;
            break;
        case 'c':
            if (!set_mode(opts, Mode::Check, "--check")) {
                return false;
            }
            break;
        case 'j':
            if (!parse_u64(optarg, v) || v == 0 || v > 1024) {
                return usage_error("invalid number of jobs '%s' (1 to 1024)", optarg);
            }
            opts.jobs = static_cast<unsigned>(v);
            break;
        case 'w':
            opts.warn = true;
            break;
        case 'z':
            opts.zero = true;
            break;
        case kTag:
            opts.form = OutputForm::Tag;
            break;
        case kNoNames:
            opts.form = OutputForm::NoNames;
            break;
        case kBits:
            if (!parse_u64(optarg, v)) {
                return usage_error("invalid bit count '%s'", optarg);
            }
            opts.has_bits = true;
            opts.bits = v;
            break;
        case kImpl:
            if (strcmp(optarg, "fast") == 0) {
                opts.impl = Impl::Fast;
            } else if (strcmp(optarg, "bench") == 0) {
                opts.impl = Impl::Bench;
            } else if (strcmp(optarg, "ref") == 0) {
                opts.impl = Impl::Ref;
            } else {
                return usage_error("invalid library '%s' (fast, bench or ref)", optarg);
            }
            break;
        case kQuiet:
            opts.quiet = true;
            break;
        case kStatus:
            opts.status = true;
            break;
        case kStrict:
            opts.strict = true;
            break;
        case kIgnoreMissing:
            opts.ignore_missing = true;
            break;
        case kKat:
            if (!set_mode(opts, Mode::KatReport, "--kat")) {
                return false;
            }
            break;
        case kSpeed:
            if (!set_mode(opts, Mode::SpeedReport, "--speed")) {
                return false;
            }
            break;
        case kHelp:
            opts.mode = Mode::Help;
            return true;
        case kVersion:
            opts.mode = Mode::Version;
            return true;
        case ':':
            return usage_error("option '%s' needs an argument", argv[optind - 1]);
        default:
            return usage_error("unknown option '%s'", argv[optind - 1]);
        }
    }
    opts.files.assign(argv + optind, argv + argc);

    // The same combinations that sha512sum refuses, refused the same way.
    const bool checking = opts.mode == Mode::Check;
    const struct {
        bool set;
        const char *name;
    } check_only[] = {{opts.quiet, "--quiet"},
                      {opts.status, "--status"},
                      {opts.strict, "--strict"},
                      {opts.warn, "--warn"},
                      {opts.ignore_missing, "--ignore-missing"}};
    for (const auto &o : check_only) {
        if (o.set && !checking) {
            return usage_error("the %s option is meaningful only when verifying checksums", o.name);
        }
    }
    if (checking && opts.form == OutputForm::Tag) {
        return usage_error("the %s option is meaningless when verifying checksums", "--tag");
    }
    if (checking && opts.form == OutputForm::NoNames) {
        return usage_error("the %s option is meaningless when verifying checksums", "--no-names");
    }
    if (checking && opts.zero) {
        return usage_error("the %s option is not supported when verifying checksums", "--zero");
    }
    const bool report = opts.mode == Mode::KatReport || opts.mode == Mode::SpeedReport;
    if (report && !opts.files.empty()) {
        return usage_error("extra operand '%s': the reports take no files", opts.files[0].c_str());
    }
    return true;
}

void print_help() {
    fputs(
        "Usage: quilosum [OPTION]... [FILE]...\n"
        "Print or check Quilo digests of files.\n"
        "With no FILE, or when FILE is -, read standard input.\n"
        "\n"
        "  -a, --algorithm=BITS  digest length: 512 (default), 768 or 1024\n"
        "      --bits=N          hash only the first N bits of each input;\n"
        "                        an input shorter than N bits is an error\n"
        "  -c, --check           read digests from the FILEs and check them\n"
        "      --impl=LIB        hashing library: fast, bench or ref; the default\n"
        "                        is fast on processors with AVX2, ref otherwise\n"
        "  -j, --jobs=N          hash up to N files at once (default: one per\n"
        "                        processor); output keeps the argument order\n"
        "      --tag             print BSD-style lines: Quilo-512 (FILE) = DIGEST\n"
        "      --no-names        print the digest alone\n"
        "  -z, --zero            end each output line with NUL, not newline,\n"
        "                        and do not escape file names\n"
        "\n"
        "The following options are useful only when verifying digests:\n"
        "      --ignore-missing  don't fail or report status for missing files\n"
        "      --quiet           don't print OK for each successfully verified file\n"
        "      --status          don't output anything, status code shows success\n"
        "      --strict          exit non-zero for improperly formatted lines\n"
        "  -w, --warn            warn about improperly formatted lines\n"
        "\n"
        "Reports of the benchmark library (exit status is the report's result):\n"
        "      --kat             print the known-answer report\n"
        "      --speed           print the throughput table\n"
        "\n"
        "      --help            display this help and exit\n"
        "      --version         output version information and exit\n"
        "\n"
        "Each output line is the lower-case hex digest, two spaces and the name.\n"
        "A name holding a backslash, newline or carriage return is escaped and its\n"
        "line starts with a backslash. Without -a, --check takes the digest length\n"
        "of each line from its form. Exit status: 0 on success, 1 when any input\n"
        "could not be read or hashed, a digest did not match, or on usage errors.\n",
        stdout);
}

void print_version() {
    printf("quilosum (Quilo) %s\n", QUILO_VERSION);
}

}  // namespace quilosum
