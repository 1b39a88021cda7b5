// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "input.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "quote.h"

namespace quilosum {
namespace {

// A pipe of 1 MiB (the default limit of pipe-max-size) lets a reader take
// more per call and switch less often with the writer.
constexpr int kPipeSize = 1 << 20;
// Below this a read-ahead hint costs more than it saves.
constexpr off_t kAdviseFrom = off_t{1} << 20;

}  // namespace

Input::~Input() {
    if (owns_fd_) {
        close(fd_);
    }
}

bool Input::open(const std::string &name, std::string &error) {
    off_t start = 0;
    if (name == "-") {
        fd_ = STDIN_FILENO;
        start = lseek(fd_, 0, SEEK_CUR);  // -1 on a pipe, never used there
    } else {
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            open_error_ = errno;
            missing_ = errno == ENOENT;
            error = error_text(errno);
            return false;
        }
        owns_fd_ = true;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        error = error_text(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        has_size_ = true;
        size_at_open_ = static_cast<uint64_t>(st.st_size);
        start_ = start < st.st_size ? static_cast<uint64_t>(start) : size_at_open_;
        if (st.st_size - start >= kAdviseFrom) {
            posix_fadvise(fd_, start, 0, POSIX_FADV_SEQUENTIAL);
        }
    } else if (S_ISFIFO(st.st_mode)) {
        fcntl(fd_, F_SETPIPE_SZ, kPipeSize);  // a hint: reads work the same without it
    }
    // A directory fails at its first read, with the message sha512sum gives.
    return true;
}

ssize_t Input::read(uint8_t *buf, size_t n) {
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

bool read_in_turn(const std::string &name) {
    struct stat st;
    if (name == "-" || stat(name.c_str(), &st) != 0) {
        return name == "-";  // a name that cannot be looked up fails at open
    }
    return !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
}

uint8_t *thread_buffer() {
    thread_local std::unique_ptr<uint8_t[]> buffer;
    if (buffer == nullptr) {
        buffer.reset(new uint8_t[kChunkBytes]);
    }
    return buffer.get();
}

}  // namespace quilosum
