#include "message_source.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace quilosum {
namespace {

// Several jobs may name standard input; only one may read it at a time.
std::mutex stdin_mutex;

constexpr size_t kInitialStreamBuffer = size_t{16} << 20;
constexpr size_t kReadChunk = size_t{4} << 20;
constexpr size_t kPipeSize = size_t{1} << 20;  // the default limit of pipe-max-size

uint64_t physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) {
        return uint64_t{1} << 30;
    }
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
}

// A stream larger than this goes to a temporary file rather than memory.
// QUILOSUM_SPOOL_LIMIT (bytes) lowers it so that tests can reach the spool
// path without gigabytes of input.
size_t spool_threshold() {
    static const size_t limit = [] {
        const char *env = getenv("QUILOSUM_SPOOL_LIMIT");
        if (env != nullptr && *env >= '0' && *env <= '9') {
            return static_cast<size_t>(strtoull(env, nullptr, 10));
        }
        return static_cast<size_t>(physical_memory() / 4);
    }();
    return limit;
}

std::string reason(int err) { return strerror(err); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// read(2), begun again when a signal interrupts it.
ssize_t read_retrying(int fd, uint8_t *p, size_t n) {
    ssize_t got;
    do {
        got = read(fd, p, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool write_all(int fd, const uint8_t *p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// An anonymous file in TMPDIR (or /tmp) that vanishes when closed.
int make_spool_file() {
    const char *dir = getenv("TMPDIR");
    if (dir == nullptr || *dir == '\0') {
        dir = "/tmp";
    }
    int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT)) {
        return fd;
    }
    std::string path = std::string(dir) + "/quilosum.XXXXXX";
    fd = mkostemp(&path[0], O_CLOEXEC);
    if (fd >= 0) {
        unlink(path.c_str());
    }
    return fd;
}

}  // namespace

MessageSource::~MessageSource() {
    if (map_ != nullptr) {
        munmap(map_, map_len_);
    }
}

bool MessageSource::open(const std::string &name, std::string &error) {
    if (name == "-") {
        std::lock_guard<std::mutex> lock(stdin_mutex);
        struct stat st;
        if (fstat(STDIN_FILENO, &st) != 0) {
            error = reason(errno);
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            return map_regular(STDIN_FILENO, st, true, error);
        }
        if (S_ISDIR(st.st_mode)) {
            error = reason(EISDIR);
            return false;
        }
        return read_stream(STDIN_FILENO, error);
    }
    const Fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        missing_ = errno == ENOENT;
        error = reason(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        error = reason(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = reason(EISDIR);
        return false;
    }
    if (S_ISREG(st.st_mode)) {
        return map_regular(fd.get(), st, false, error);
    }
    return read_stream(fd.get(), error);  // a FIFO, a character device, ...
}

// Maps the file from its current position (standard input may have been
// partly read by a previous command) or from its start.
bool MessageSource::map_regular(int fd, const struct stat &st, bool from_position, std::string &error) {
    off_t offset = 0;
    if (from_position) {
        offset = lseek(fd, 0, SEEK_CUR);
        if (offset < 0) {
            offset = 0;
        }
    }
    if (st.st_size <= offset) {
        size_ = 0;
        return true;
    }
    map_len_ = static_cast<size_t>(st.st_size);
    void *p = mmap(nullptr, map_len_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
        error = reason(errno);
        map_len_ = 0;
        return false;
    }
    map_ = static_cast<uint8_t *>(p);
    // The hash reads the file once from start to end; a file that fits in
    // memory comfortably is also read ahead as a whole.
    madvise(map_, map_len_, MADV_SEQUENTIAL);
    if (map_len_ <= spool_threshold()) {
        madvise(map_, map_len_, MADV_WILLNEED);
    }
    data_ = map_ + offset;
    size_ = static_cast<uint64_t>(st.st_size - offset);
    if (from_position) {
        lseek(fd, 0, SEEK_END);  // consumed, as a read would leave it
    }
    return true;
}

// Reads a stream into a growing anonymous mapping (grown with mremap, so the
// bytes are never copied in memory); spools to a file past the threshold.
bool MessageSource::read_stream(int fd, std::string &error) {
    map_len_ = kInitialStreamBuffer;
    void *p = mmap(nullptr, map_len_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        map_len_ = 0;
        error = reason(errno);
        return false;
    }
    map_ = static_cast<uint8_t *>(p);
    // Faulting in a fresh 4 KiB page for every few pipe reads costs more than
    // the copy itself; huge pages make that 512 times rarer. A larger pipe
    // means fewer reads and fewer switches with the writer. Both are hints
    // only: the read works the same without them.
    madvise(map_, map_len_, MADV_HUGEPAGE);
    fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kPipeSize));
    size_t used = 0;
    for (;;) {
        if (used == map_len_) {
            if (map_len_ * 2 > spool_threshold()) {
                size_ = used;
                return spool_rest(fd, error);
            }
            void *q = mremap(map_, map_len_, map_len_ * 2, MREMAP_MAYMOVE);
            if (q == MAP_FAILED) {
                size_ = used;
                return spool_rest(fd, error);
            }
            map_ = static_cast<uint8_t *>(q);
            map_len_ *= 2;
            madvise(map_, map_len_, MADV_HUGEPAGE);
        }
        const size_t want = map_len_ - used < kReadChunk ? map_len_ - used : kReadChunk;
        const ssize_t n = read_retrying(fd, map_ + used, want);
        if (n < 0) {
            error = reason(errno);
            return false;
        }
        if (n == 0) {
            break;
        }
        used += static_cast<size_t>(n);
    }
    data_ = map_;
    size_ = used;
    return true;
}

// Writes what has been read so far and the rest of the stream to an unlinked
// temporary file, then maps that file in place of the memory buffer.
bool MessageSource::spool_rest(int fd, std::string &error) {
    const Fd spool(make_spool_file());
    if (spool.get() < 0) {
        error = "cannot create a temporary file: " + reason(errno);
        return false;
    }
    if (!write_all(spool.get(), map_, static_cast<size_t>(size_))) {
        error = "cannot spool to a temporary file: " + reason(errno);
        return false;
    }
    uint64_t total = size_;
    // The memory buffer now serves as the read chunk.
    for (;;) {
        const ssize_t n = read_retrying(fd, map_, map_len_ < kReadChunk * 4 ? map_len_ : kReadChunk * 4);
        if (n < 0) {
            error = reason(errno);
            return false;
        }
        if (n == 0) {
            break;
        }
        if (!write_all(spool.get(), map_, static_cast<size_t>(n))) {
            error = "cannot spool to a temporary file: " + reason(errno);
            return false;
        }
        total += static_cast<uint64_t>(n);
    }
    munmap(map_, map_len_);
    map_ = nullptr;
    map_len_ = 0;
    size_ = 0;
    struct stat st;
    if (fstat(spool.get(), &st) != 0) {
        error = reason(errno);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) != total) {
        error = "temporary file changed while spooling";
        return false;
    }
    return map_regular(spool.get(), st, false, error);
}

}  // namespace quilosum
