// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "list_reader.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

namespace quilosum {

ListReader::ListReader(int fd) : fd_(fd), buf_(kMaxLine + 1) {}

bool ListReader::readable_now() const {
    struct pollfd p = {fd_, POLLIN, 0};
    return poll(&p, 1, 0) != 0;  // an error too: the read reports it
}

bool ListReader::next_batch(std::vector<ListLine> &batch) {
    batch.clear();
    size_t bytes = 0;
    for (;;) {
        while (batch.size() < kBatchLines && bytes < kBatchBytes) {
            char *const from = buf_.data() + begin_;
            char *const nl = static_cast<char *>(memchr(from, '\n', end_ - begin_));
            if (nl == nullptr) {
                break;
            }
            if (skipping_) {
                batch.push_back(ListLine{std::string(), true});
                skipping_ = false;
            } else {
                batch.push_back(ListLine{std::string(from, nl), false});
            }
            bytes += static_cast<size_t>(nl - from) + 1;
            begin_ += static_cast<size_t>(nl - from) + 1;
        }
        if (batch.size() >= kBatchLines || bytes >= kBatchBytes) {
            return true;
        }
        // No whole line left in the buffer: make room, dropping a line
        // that has filled it.
        if (begin_ == 0 && end_ == buf_.size()) {
            skipping_ = true;
            end_ = 0;
        } else if (skipping_) {
            begin_ = end_ = 0;
        } else {
            memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (at_end_ || error_ != 0) {
            if (at_end_ && (skipping_ || end_ > begin_)) {  // a last line with no newline
                batch.push_back(skipping_ ? ListLine{std::string(), true}
                                          : ListLine{std::string(buf_.data() + begin_, buf_.data() + end_), false});
                skipping_ = false;
                begin_ = end_ = 0;
            }
            return false;
        }
        if (!batch.empty() && !readable_now()) {
            return true;
        }
        ssize_t got;
        do {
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
