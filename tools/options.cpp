// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "options.h"

#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace quilosum {
namespace {

// The long-only codes start at 256, past any byte value a short option letter can return, so
// getopt_long's results never clash.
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

// The options sha512sum shares come first and in its order, so that an
// ambiguous abbreviation lists its possibilities as sha512sum does.
constexpr size_t kSharedOptions = 12;
// The entries up to and including "version", twelve in all (kSharedOptions), are the shared ones
// that resolve_shared_abbreviations scans. The all-null entry ends the table for getopt_long and
// for find_long_option.
const option kLongOptions[] = {
    {"binary", no_argument, nullptr, 'b'},
    {"check", no_argument, nullptr, 'c'},
    {"ignore-missing", no_argument, nullptr, kIgnoreMissing},
    {"quiet", no_argument, nullptr, kQuiet},
    {"status", no_argument, nullptr, kStatus},
    {"text", no_argument, nullptr, 't'},
    {"warn", no_argument, nullptr, 'w'},
    {"strict", no_argument, nullptr, kStrict},
    {"tag", no_argument, nullptr, kTag},
    {"zero", no_argument, nullptr, 'z'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"algorithm", required_argument, nullptr, 'a'},
    {"jobs", required_argument, nullptr, 'j'},
    {"no-names", no_argument, nullptr, kNoNames},
    {"bits", required_argument, nullptr, kBits},
    {"impl", required_argument, nullptr, kImpl},
    {"kat", no_argument, nullptr, kKat},
    {"speed", no_argument, nullptr, kSpeed},
    {nullptr, 0, nullptr, 0},
};

// The leading ':' makes getopt_long return ':' for a missing argument instead of '?', which lets
// option_error tell the two faults apart.
const char kShortOptions[] = ":a:bcj:twz";
// These letters take an argument and must match the letters followed by ':' in kShortOptions.
const char kShortWithArgument[] = "aj";

// This always returns false, so a caller can return its result directly.
bool usage_error(const std::string &message) {
    fprintf(stderr, "quilosum: %s\nTry 'quilosum --help' for more information.\n", message.c_str());
    return false;
}

// The message is built in a 512-byte buffer; snprintf truncates anything longer.
bool usage_error(const char *fmt, const char *arg) {
    char message[512];
    snprintf(message, sizeof message, fmt, arg);
    return usage_error(std::string(message));
}

// The long option that `arg` ("--name" or "--name=value") names, by its
// full name or an abbreviation that fits one option only; null otherwise.
// `matches` receives every option the name abbreviates.
const option *find_long_option(const char *arg, std::vector<const option *> &matches) {
    const char *name = arg + 2;
    // len stops at '=', so "--jobs=4" compares only "jobs".
    const size_t len = strcspn(name, "=");
    for (const option *o = kLongOptions; o->name != nullptr; ++o) {
        if (strncmp(o->name, name, len) == 0) {
            // An exact name wins at once even if it also begins other names. An abbreviation like
            // "--s" collects status, strict and speed, so the result is null.
            if (strlen(o->name) == len) {
                matches.assign(1, o);
                return o;
            }
            matches.push_back(o);
        }
    }
    return matches.size() == 1 ? matches[0] : nullptr;
}

// An abbreviation that picks one of sha512sum's options there picks the same
// one here, though it may also begin one of quilosum's own (--b: --binary,
// not --bits; --i: --ignore-missing, not --impl), so that scripts written
// for sha512sum keep their meaning. Rewrites such arguments to the full
// name before getopt_long sees them, stepping over option arguments and
// stopping where getopt_long would stop taking options.
void resolve_shared_abbreviations(int argc, char **argv) {
    // Each push_back stays within the reserved capacity, since at most argc - 1 arguments are
    // rewritten. The strings therefore never move, and the pointers stored in argv stay valid.
    static std::vector<std::string> rewritten;  // argv points into it until exit
    rewritten.reserve(static_cast<size_t>(argc));
    // With POSIXLY_CORRECT, getopt_long stops at the first operand, and so does this scan.
    // Otherwise options after operands are still taken, so the scan goes on past them.
    const bool in_order = getenv("POSIXLY_CORRECT") != nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (strcmp(arg, "--") == 0) {
            return;
        }
        // A lone "-" or a word without a dash is an operand.
        if (arg[0] != '-' || arg[1] == '\0') {
            if (in_order) {
                return;
            }
            continue;
        }
        if (arg[1] != '-') {  // short options; one with an argument ends the group
            const size_t at = strcspn(arg + 1, kShortWithArgument);
            // If the first letter that takes an argument ends the group, the next argument is its
            // value and is skipped. "-bj" followed by "4" skips the "4"; "-j4" and "-bc" skip
            // nothing.
            i += arg[1 + at] != '\0' && arg[2 + at] == '\0' ? 1 : 0;
            continue;
        }
        const char *name = arg + 2;
        const size_t len = strcspn(name, "=");
        const option *shared = nullptr;
        size_t shared_matches = 0;
        for (size_t k = 0; k < kSharedOptions; ++k) {
            // Counts the shared options that the name begins. "--b" finds only binary, although
            // bits also begins with b. "--s" finds status and strict, so the full table decides
            // instead.
            if (strncmp(kLongOptions[k].name, name, len) == 0) {
                shared = &kLongOptions[k];
                ++shared_matches;
            }
        }
        std::vector<const option *> matches;
        const option *o = shared_matches == 1 ? shared : find_long_option(arg, matches);
        if (o == nullptr) {
            continue;
        }
        // Only an abbreviated shared option is rewritten, keeping any "=value" suffix: "--b"
        // becomes "--binary", "--ign=x" becomes "--ignore-missing=x". An exact name, or an option
        // that is unique only in the full table, is left for getopt_long.
        if (o == shared && strlen(o->name) != len) {
            rewritten.push_back(std::string("--") + o->name + (name + len));
            argv[i] = &rewritten.back()[0];
        }
        // An option that requires an argument and has no '=' takes the next argument, which must
        // not be scanned as an option.
        i += o->has_arg == required_argument && name[len] != '=' ? 1 : 0;
    }
}

// getopt_long has found a fault in the option at hand; says which, in the
// words of getopt's own messages (which would carry the program's path).
// A fault in a long option has consumed its argument, so that is
// argv[optind - 1]; a fault in a group of short options is named by its
// letter, since the group may still be at argv[optind].
bool option_error(int opt, char **argv) {
    const char *last = optind > 0 ? argv[optind - 1] : "";
    if (strncmp(last, "--", 2) == 0 && last[2] != '\0') {
        std::vector<const option *> matches;
        const option *o = find_long_option(last, matches);
        // An optopt of 0 is taken to mean the name matched no option or several. The matches list
        // tells which, and the message follows from it.
        if (optopt == 0) {
            if (matches.size() > 1) {
                std::string message = std::string("option '") + last + "' is ambiguous; possibilities:";
                for (const option *m : matches) {
                    message += std::string(" '--") + m->name + "'";
                }
                return usage_error(message);
            }
            return usage_error("unrecognized option '%s'", last);
        }
        // The argument names one option whose code is optopt: ':' means its required value was
        // missing, '?' means a value was given to an option that takes none.
        if (o != nullptr && o->val == optopt) {
            return usage_error(opt == ':' ? "option '--%s' requires an argument"
                                          : "option '--%s' doesn't allow an argument",
                               o->name);
        }
    }
    // Otherwise the fault is in a short option, named by its letter alone.
    const char letter[2] = {static_cast<char>(optopt), '\0'};
    return usage_error(opt == ':' ? "option requires an argument -- '%s'" : "invalid option -- '%s'", letter);
}

// Names the verbosity option in effect (the last one given) for the "only when verifying" message.
// Normal yields "", which is never printed because its flag in check_only is false.
const char *verbosity_option(Verbosity v) {
    switch (v) {
    case Verbosity::Quiet:
        return "--quiet";
    case Verbosity::Status:
        return "--status";
    case Verbosity::Warn:
        return "--warn";
    case Verbosity::Normal:
        break;
    }
    return "";
}

// Plain decimal digits only: strtoull alone would accept signs and spaces.
bool parse_u64(const char *text, uint64_t &value) {
    // Requiring a digit first rejects empty text, signs and leading spaces. ERANGE from strtoull
    // on overflow and any trailing character are refused too.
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
    // Hash is the mode when none was asked for. Giving the same mode twice (-c -c) is accepted; a
    // different second mode is refused.
    if (opts.mode != Mode::Hash && opts.mode != mode) {
        return usage_error("%s cannot be combined with another mode", name);
    }
    opts.mode = mode;
    return true;
}

}  // namespace

bool parse_options(int argc, char **argv, Options &opts) {
    // Abbreviations are rewritten before getopt_long sees argv. opterr = 0 silences getopt's own
    // messages so that option_error's wording is used instead.
    resolve_shared_abbreviations(argc, argv);
    opterr = 0;
    int opt;
    while ((opt = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1) {
        uint64_t v = 0;
        switch (opt) {
        case 'a':
            if (!parse_u64(optarg, v) || (v != 512 && v != 768 && v != 1024)) {
                return usage_error("invalid digest length '%s' (512, 768 or 1024)", optarg);
            }
            opts.hashbitlen = static_cast<int32_t>(v);
            // Records that -a was given. The help text says --check takes each line's length from
            // its form when it was not.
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
        case 'b':
            // binary is 1 for --binary and 0 for --text. A negative value, which neither option
            // sets, means neither was given, which is what --check requires below.
            opts.binary = 1;
            break;
        case 't':
            opts.binary = 0;
            break;
        case 'w':
            opts.verbosity = Verbosity::Warn;
            break;
        case 'z':
            opts.zero = true;
            break;
        case kTag:
            opts.form = OutputForm::Tag;
            // Because --tag sets binary, only a --text after it leaves 0 and triggers the --tag
            // error below; "--text --tag" is accepted.
            opts.binary = 1;  // as in sha512sum: only a later --text conflicts
            break;
        case kNoNames:
            opts.form = OutputForm::NoNames;
            break;
        case kBits:
            // Any unsigned 64-bit count passes here, zero included.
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
            opts.verbosity = Verbosity::Quiet;
            break;
        case kStatus:
            opts.verbosity = Verbosity::Status;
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
            // --help and --version return at once, ignoring later options and skipping the
            // combination checks.
            opts.mode = Mode::Help;
            return true;
        case kVersion:
            opts.mode = Mode::Version;
            return true;
        default:  // '?' or ':'
            return option_error(opt, argv);
        }
    }
    // Whatever getopt_long did not take as options, moved to the end unless POSIXLY_CORRECT is
    // set, is the list of operands.
    opts.files.assign(argv + optind, argv + argc);

    // The combinations that sha512sum refuses, refused in its order and its
    // words.
    const bool checking = opts.mode == Mode::Check;
    if (opts.form == OutputForm::Tag && opts.binary == 0) {
        return usage_error(std::string("--tag does not support --text mode"));
    }
    if (checking && opts.zero) {
        return usage_error("the %s option is not supported when verifying checksums", "--zero");
    }
    if (checking && opts.form == OutputForm::Tag) {
        return usage_error("the %s option is meaningless when verifying checksums", "--tag");
    }
    if (checking && opts.form == OutputForm::NoNames) {
        return usage_error("the %s option is meaningless when verifying checksums", "--no-names");
    }
    // binary >= 0 means --binary, --text or --tag was given; each of them is refused with --check.
    if (checking && opts.binary >= 0) {
        return usage_error(std::string("the --binary and --text options are meaningless when verifying checksums"));
    }
    // Only the first of these set outside --check is reported, in this order.
    const struct {
        bool set;
        const char *name;
    } check_only[] = {{opts.ignore_missing, "--ignore-missing"},
                      {opts.verbosity != Verbosity::Normal, verbosity_option(opts.verbosity)},
                      {opts.strict, "--strict"}};
    for (const auto &o : check_only) {
        if (o.set && !checking) {
            return usage_error("the %s option is meaningful only when verifying checksums", o.name);
        }
    }
    const bool report = opts.mode == Mode::KatReport || opts.mode == Mode::SpeedReport;
    // The reports take no operands; only the first extra one is named.
    if (report && !opts.files.empty()) {
        return usage_error("extra operand '%s': the reports take no files", opts.files[0].c_str());
    }
    return true;
}

// The text restates rules that parse_options enforces, such as the three digest lengths and the
// options allowed only with --check, so a change to either should be made in both.
void print_help() {
    fputs(
        "Usage: quilosum [OPTION]... [FILE]...\n"
        "Print or check Quilo digests of files.\n"
        "With no FILE, or when FILE is -, read standard input.\n"
        "\n"
        "  -a, --algorithm=BITS  digest length: 512 (default), 768 or 1024\n"
        "  -b, --binary          mark names with '*' (\"HEX *NAME\"), as sha512sum -b\n"
        "      --bits=N          hash only the first N bits of each input (reading\n"
        "                        no more); an input shorter than N bits is an error\n"
        "  -c, --check           read digests from the FILEs and check them\n"
        "      --impl=LIB        hash each whole input with one call to a library's\n"
        "                        CryptHash, to cross-check it: fast, bench or ref;\n"
        "                        by default inputs are streamed through libquilo\n"
        "  -j, --jobs=N          hash up to N files at once (default: one per\n"
        "                        processor); output keeps the argument order, and\n"
        "                        standard input, pipes and devices other than\n"
        "                        disks are read one after another in that order\n"
        "  -t, --text            names as they are (the default; accepted for\n"
        "                        sha512sum's sake: Quilo reads every file as bytes)\n"
        "      --tag             print BSD-style lines: Quilo-512 (FILE) = DIGEST\n"
        "      --no-names        print the digest alone\n"
        "  -z, --zero            end each output line with NUL, not newline,\n"
        "                        and do not escape file names\n"
        "\n"
        "The following options are useful only when verifying digests:\n"
        "      --ignore-missing  don't fail or report status for missing files\n"
        "      --quiet           don't print OK for each successfully verified file\n"
        "      --status          don't output anything, status code shows success\n"
        "                        (of --quiet, --status and --warn the last counts)\n"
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
