// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// One input, opened for reading from start to end: a file by name, or
// standard input for "-".
#ifndef QUILOSUM_INPUT_H
#define QUILOSUM_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace quilosum {

class Input {
public:
    Input() = default;
    ~Input() { close(); }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Opens `name`; "-" is standard input, read from where it stands. On
    // failure returns false with open_error() set. Opening never waits: a
    // FIFO without a writer opens at once, and its first read waits for one.
    bool open(const std::string &name);
    void close();
    bool is_open() const { return fd_ >= 0; }

    // read(2), begun again when a signal interrupts it; -1 with errno set
    // on an error, 0 at the end of the input.
    ssize_t read(uint8_t *buf, size_t n);

    // After a failed open: its errno.
    int open_error() const { return open_error_; }

    // Whether the input may share its stream with another input or with
    // whatever reads it next: standard input, and anything open that is
    // not a regular file or a block device (pipes, terminals, sockets,
    // /dev/stdin, /dev/fd/N). Such inputs are read one after another in
    // argument order, so they get what a sequential read would give. Told
    // from the open descriptor, so a name that changes meanwhile cannot
    // mislead it.
    bool stream() const { return stream_; }

    // Whether an input that reached its end after `total` bytes came up
    // short of the size its file had at open. Only regular files have a
    // size to go by, and not all of them: sysfs reports a page for every
    // file, so a short end counts only when the size itself went down.
    bool shrank(uint64_t total) const;

private:
    int fd_ = -1;
    bool owns_fd_ = false;
    int open_error_ = 0;
    bool stream_ = false;
    bool await_writer_ = false;  // a FIFO opened by name: poll before the first read
    bool has_size_ = false;
    uint64_t size_at_open_ = 0;  // st_size at open
    uint64_t start_ = 0;         // where reading began (standard input may be part read)
};

// Remembers what was put on the standard descriptors that were closed at
// start: a name that reaches one of them (/dev/stdin, /dev/fd/1,
// /proc/self/fd/2) then fails as the closed descriptor's own name would,
// "No such file or directory", instead of reading the stand-in.
void set_stand_in(const struct stat &st);
bool is_stand_in(const struct stat &st);

// The read buffers: kChunkBytes per lane (whole blocks at every digest
// length), or kSmallChunkBytes when memory is short.
constexpr size_t kChunkBytes = size_t{384} << 10;
constexpr size_t kSmallChunkBytes = size_t{24} << 10;

}  // namespace quilosum

#endif  // QUILOSUM_INPUT_H
