// One input, opened for reading from start to end: a file by name, or
// standard input for "-".
#ifndef QUILOSUM_INPUT_H
#define QUILOSUM_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <mutex>
#include <string>

namespace quilosum {

class Input {
public:
    Input() = default;
    ~Input();
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Opens `name`; "-" is standard input, read from where it stands and
    // by one job at a time. On failure returns false with `error` set.
    bool open(const std::string &name, std::string &error);

    // read(2), begun again when a signal interrupts it; -1 with errno set
    // on an error, 0 at the end of the input.
    ssize_t read(uint8_t *buf, size_t n);

    // After a failed open: the file does not exist.
    bool missing() const { return missing_; }

    // Whether an input that reached its end after `total` bytes came up
    // short of the size its file had at open. Only regular files have a
    // size to go by, and not all of them: sysfs reports a page for every
    // file, so a short end counts only when the size itself went down.
    bool shrank(uint64_t total) const;

private:
    int fd_ = -1;
    bool owns_fd_ = false;
    bool missing_ = false;
    bool has_size_ = false;
    uint64_t size_at_open_ = 0;  // st_size at open
    uint64_t start_ = 0;         // where reading began (standard input may be part read)
    std::unique_lock<std::mutex> stdin_lock_;
};

// A per-thread read buffer of kChunkBytes, allocated on first use and
// reused for every input the thread reads.
constexpr size_t kChunkBytes = size_t{384} << 10;  // whole blocks at every digest length
uint8_t *thread_buffer();

}  // namespace quilosum

#endif  // QUILOSUM_INPUT_H
