// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "list_reader.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace quilosum {

// With kMaxLine + 1 bytes, a line of exactly kMaxLine bytes and its newline still fit. Only a
// buffer filled without any newline is a line too long.
ListReader::ListReader(int fd) : fd_(fd), buf_(kMaxLine + 1) {}

bool ListReader::readable_now() const {
    // A zero timeout makes poll return at once. Its -1 on error counts as readable, so the caller
    // goes on to read and records the errno there.
    struct pollfd p = {fd_, POLLIN, 0};
    return poll(&p, 1, 0) != 0;  // an error too: the read reports it
}

void ListReader::add_to_long_line(const char *p, size_t n) {
    std::string &head = long_line_.head;
    // The first kHeadBytes of the line go to head and the remainder to scan. Tail keeps only the
    // last kTailBytes seen, taken straight from a chunk that long or else appended and trimmed
    // from the front.
    const size_t to_head = std::min(n, LongLine::kHeadBytes - head.size());
    head.append(p, to_head);
    p += to_head;
    n -= to_head;
    long_line_.scan(p, n);
    std::string &tail = long_line_.tail;
    if (n >= LongLine::kTailBytes) {
        tail.assign(p + n - LongLine::kTailBytes, LongLine::kTailBytes);
    } else {
        tail.append(p, n);
        if (tail.size() > LongLine::kTailBytes) {
            tail.erase(0, tail.size() - LongLine::kTailBytes);
        }
    }
}

bool ListReader::next_batch(std::vector<ListLine> &batch) {
    batch.clear();
    size_t bytes = 0;
    // Emits the kept parts of the long line as one too_long entry with empty text, then resets for
    // the next line.
    auto end_long_line = [&] {
        batch.push_back(ListLine{std::string(), true, long_line_});
        long_line_ = LongLine{};
        skipping_ = false;
    };
    for (;;) {
        while (batch.size() < kBatchLines && bytes < kBatchBytes) {
            char *const from = buf_.data() + begin_;
            char *const nl = static_cast<char *>(memchr(from, '\n', end_ - begin_));
            if (nl == nullptr) {
                break;
            }
            // The newline ends a too-long line; the bytes before it are its last part.
            if (skipping_) {
                add_to_long_line(from, static_cast<size_t>(nl - from));
                end_long_line();
            } else {
                batch.push_back(ListLine{std::string(from, nl), false, LongLine{}});
            }
            // The byte count includes each newline, so the batch stops at about kBatchBytes of
            // input.
            bytes += static_cast<size_t>(nl - from) + 1;
            begin_ += static_cast<size_t>(nl - from) + 1;
        }
        if (batch.size() >= kBatchLines || bytes >= kBatchBytes) {
            return true;
        }
        // No whole line left in the buffer: make room, passing on the bytes
        // of a line that has filled it.
        if (begin_ == 0 && end_ == buf_.size() && !skipping_) {
            skipping_ = true;
            add_to_long_line(buf_.data(), end_);
            begin_ = end_ = 0;
        } else if (skipping_) {
            add_to_long_line(buf_.data() + begin_, end_ - begin_);
            begin_ = end_ = 0;
        } else {
            // The partial line moves to the front, so the read below appends its continuation
            // after it.
            memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (at_end_ || error_ != 0) {
            if (at_end_ && (skipping_ || end_ > begin_)) {  // a last line with no newline
                if (skipping_) {
                    end_long_line();
                } else {
                    batch.push_back(ListLine{std::string(buf_.data() + begin_, buf_.data() + end_), false, LongLine{}});
                }
                begin_ = end_ = 0;
            }
            return false;
        }
        // Lines are already in hand, so they are returned now rather than waiting in read for more
        // of a pipe. With an empty batch the read blocks.
        if (!batch.empty() && !readable_now()) {
            return true;
        }
        ssize_t got;
        do {
            // Each branch above leaves free space, so the read asks for at least one byte, and a
            // return of 0 means end of input.
            got = read(fd_, buf_.data() + end_, buf_.size() - end_);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            error_ = errno;
        } else if (got == 0) {
            at_end_ = true;
        } else {
            end_ += static_cast<size_t>(got);
        }
    }
}

}  // namespace quilosum
