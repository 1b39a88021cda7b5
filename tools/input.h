// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// One input, opened for reading from start to end: a file by name, or
// standard input for "-".
#ifndef QUILOSUM_INPUT_H
#define QUILOSUM_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <string>

namespace quilosum {

class Input {
public:
    Input() = default;
    ~Input();
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Opens `name`; "-" is standard input, read from where it stands. The
    // caller reads inputs that share a stream one at a time (see
    // read_in_turn). On failure returns false with `error` set.
    bool open(const std::string &name, std::string &error);

    // read(2), begun again when a signal interrupts it; -1 with errno set
    // on an error, 0 at the end of the input.
    ssize_t read(uint8_t *buf, size_t n);

    // After a failed open: the file does not exist.
    bool missing() const { return missing_; }

    // After a failed open: its errno.
    int open_error() const { return open_error_; }

    // Whether an input that reached its end after `total` bytes came up
    // short of the size its file had at open. Only regular files have a
    // size to go by, and not all of them: sysfs reports a page for every
    // file, so a short end counts only when the size itself went down.
    bool shrank(uint64_t total) const;

private:
    int fd_ = -1;
    bool owns_fd_ = false;
    bool missing_ = false;
    int open_error_ = 0;
    bool has_size_ = false;
    uint64_t size_at_open_ = 0;  // st_size at open
    uint64_t start_ = 0;         // where reading began (standard input may be part read)
};

// Whether `name` may share its stream with another input or with whatever
// reads it next: anything but a regular file or a block device ("-", pipes,
// terminals, sockets, /dev/stdin, /dev/fd/N). Such inputs are read one after
// another in argument order, so they get what a sequential read would give.
// Tells by stat, without opening: opening a FIFO would block.
bool read_in_turn(const std::string &name);

// A per-thread read buffer of kChunkBytes, allocated on first use and
// reused for every input the thread reads.
constexpr size_t kChunkBytes = size_t{384} << 10;  // whole blocks at every digest length
uint8_t *thread_buffer();

}  // namespace quilosum

#endif  // QUILOSUM_INPUT_H
