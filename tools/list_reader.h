// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Reading a check list in batches of lines, so that memory stays flat for
// any list and results come as its lines arrive.
#ifndef QUILOSUM_LIST_READER_H
#define QUILOSUM_LIST_READER_H

#include <stddef.h>

#include <string>
#include <vector>

#include "digest_lines.h"

namespace quilosum {

struct ListLine {
    std::string text;       // without its newline
    bool too_long = false;  // longer than kMaxLine: text empty, long_line instead
    LongLine long_line;
};

class ListReader {
public:
    // Reads from `fd`, which the caller keeps open.
    explicit ListReader(int fd);

    // Fills `batch` with the next lines: up to kBatchLines of them, or about
    // kBatchBytes, or fewer when the next read would wait (a list arriving
    // through a pipe is checked as it comes). Waits only while no line has
    // arrived. Returns false once the list is over: at its end, or on a read
    // error (then error() is the errno); `batch` may still hold lines then.
    bool next_batch(std::vector<ListLine> &batch);

    int error() const { return error_; }

    // A check line holds a digest, a tag and a name that may be escaped;
    // names end at PATH_MAX bytes, so a longer line is kept only in part
    // (LongLine), enough to tell what it is.
    static constexpr size_t kMaxLine = size_t{64} << 10;
    static constexpr size_t kBatchLines = 4096;
    static constexpr size_t kBatchBytes = size_t{1} << 20;

private:
    bool readable_now() const;

    int fd_;
    std::vector<char> buf_;  // kMaxLine + 1: a line that fills it is too long
    size_t begin_ = 0, end_ = 0;
    // Takes more bytes of the line too long to keep.
    void add_to_long_line(const char *p, size_t n);

    bool skipping_ = false;  // within a line too long to keep
    LongLine long_line_;     // that line
    bool at_end_ = false;
    int error_ = 0;
};

}  // namespace quilosum

#endif  // QUILOSUM_LIST_READER_H
