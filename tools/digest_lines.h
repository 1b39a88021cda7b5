// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The text form of digest lines: writing them, and reading them back for
// --check. The forms and the escaping of names are those of sha512sum.
#ifndef QUILOSUM_DIGEST_LINES_H
#define QUILOSUM_DIGEST_LINES_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "options.h"

namespace quilosum {

struct LineStyle {
    OutputForm form = OutputForm::Plain;
    bool zero = false;         // end lines with NUL, names unescaped
    bool binary_mark = false;  // "HEX *NAME" (sha512sum -b) in the plain form
};

// Writes one output line: "HEX  NAME", "Quilo-512 (NAME) = HEX" or "HEX",
// ended by a newline or, with `zero`, a NUL. Unless `zero`, a name holding a
// backslash, newline or carriage return is escaped and the line starts with
// a backslash.
void write_digest_line(FILE *out, const LineStyle &style, int32_t hashbitlen, const std::string &name,
                       const uint8_t *digest, size_t digest_size);

// Writes "NAME: " for a check result. As sha512sum does, only a name with a
// newline in it is escaped (with a leading backslash).
void write_check_name(FILE *out, const std::string &name);

struct CheckLine {
    int32_t hashbitlen = 0;
    std::string name;
    std::vector<uint8_t> digest;
    // From a line too long to keep: the name is longer than any path, and
    // `name` holds its start followed by "...".
    bool name_cut = false;
};

// A check-list line too long to keep whole, as ListReader gives it: its
// start, its end, and what a scan of its escapes found in between.
struct LongLine {
    static constexpr size_t kHeadBytes = 4096;
    static constexpr size_t kTailBytes = 512;
    std::string head;  // the first kHeadBytes bytes
    std::string tail;  // the last kTailBytes bytes
    // For the bytes after the head, scanned once from outside an escape
    // (0) and once from just after a backslash (1): whether every backslash
    // starts a valid escape, and whether the bytes end inside one.
    bool escapes_ok[2] = {true, true};
    bool ends_in_escape[2] = {false, true};

    // Scans `n` more bytes of the line (those after the head).
    void scan(const char *p, size_t n);
};

enum class LineKind { Entry, Ignored, Malformed };

// How the untagged lines read so far put the name after the digest: behind a
// mark (' ' or '*', as "HEX  NAME" and "HEX *NAME"), or straight after the
// blank ("HEX NAME", "HEX<TAB>NAME"). As in sha512sum, the first such line
// decides for the rest of the run: a list may not mix the two, lest a name
// with a leading space or '*' be read two ways.
enum class NameForm { Unknown, Marked, Bare };

// Parses one line of a check list (without its newline), as sha512sum
// does: a line that starts with '#' is a comment and an empty one is
// skipped (Ignored); anything else is an entry or Malformed, an indented
// '#' or a line of blanks too. With `required_bits` non-zero only digests
// of that length are accepted; otherwise the length follows from the tag or
// the number of hex digits.
LineKind parse_check_line(const std::string &line, int32_t required_bits, NameForm &form, CheckLine &entry);

// The same for a line too long to keep: its verdict is the one the whole
// line would get, and an entry's name is cut (CheckLine::name_cut).
LineKind parse_long_check_line(const LongLine &line, int32_t required_bits, NameForm &form, CheckLine &entry);

}  // namespace quilosum

#endif  // QUILOSUM_DIGEST_LINES_H
