// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "input.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quilosum {
namespace {

// A pipe of 1 MiB (the default limit of pipe-max-size) lets a reader take
// more per call and switch less often with the writer.
constexpr int kPipeSize = 1 << 20;
// Below this a read-ahead hint costs more than it saves.
constexpr off_t kAdviseFrom = off_t{1} << 20;

bool g_have_stand_in = false;
dev_t g_stand_in_dev;
ino_t g_stand_in_ino;

}  // namespace

void set_stand_in(const struct stat &st) {
    g_have_stand_in = true;
    g_stand_in_dev = st.st_dev;
    g_stand_in_ino = st.st_ino;
}

bool is_stand_in(const struct stat &st) {
    return g_have_stand_in && st.st_dev == g_stand_in_dev && st.st_ino == g_stand_in_ino;
}

void Input::close() {
    if (owns_fd_) {
        ::close(fd_);
    }
    fd_ = -1;
    owns_fd_ = false;
}

bool Input::open(const std::string &name) {
    close();
    open_error_ = 0;
    off_t start = 0;
    if (name == "-") {
        fd_ = STDIN_FILENO;
        start = lseek(fd_, 0, SEEK_CUR);  // -1 on a pipe, never used there
    } else {
        // O_NONBLOCK so that a FIFO with no writer yet opens at once: what it
        // is must be known before it is read, and the wait for its writer
        // belongs to its turn.
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0 && errno == EWOULDBLOCK) {
            fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);  // a lease being broken
        }
        if (fd_ < 0) {
            open_error_ = errno;
            return false;
        }
        owns_fd_ = true;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        open_error_ = errno;
        close();
        return false;
    }
    if (owns_fd_ && is_stand_in(st)) {
        open_error_ = ENOENT;
        close();
        return false;
    }
    if (owns_fd_) {
        // Reads wait again, as they would have: some files that call
        // themselves regular block too (/proc/kmsg).
        fcntl(fd_, F_SETFL, 0);
    }
    stream_ = name == "-" || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    has_size_ = S_ISREG(st.st_mode);
    if (has_size_) {
        size_at_open_ = static_cast<uint64_t>(st.st_size);
        start_ = start < st.st_size ? static_cast<uint64_t>(start) : size_at_open_;
        if (st.st_size - start >= kAdviseFrom) {
            posix_fadvise(fd_, start, 0, POSIX_FADV_SEQUENTIAL);
        }
    }
    await_writer_ = owns_fd_ && S_ISFIFO(st.st_mode);
    if (S_ISFIFO(st.st_mode)) {
        fcntl(fd_, F_SETPIPE_SZ, kPipeSize);  // a hint: reads work the same without it
    }
    // A directory fails at its first read, with the message sha512sum gives.
    return true;
}

ssize_t Input::read(uint8_t *buf, size_t n) {
    if (await_writer_) {
        // A FIFO opened without waiting reads as ended until a writer comes;
        // poll waits for one (or for data), as a waiting open would have.
        await_writer_ = false;
        struct pollfd p = {fd_, POLLIN, 0};
        while (poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
    }
    ssize_t got;
    do {
        got = ::read(fd_, buf, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool Input::shrank(uint64_t total) const {
    if (!has_size_ || total >= size_at_open_ - start_) {
        return false;
    }
    struct stat st;
    return fstat(fd_, &st) == 0 && static_cast<uint64_t>(st.st_size) < size_at_open_;
}

}  // namespace quilosum
