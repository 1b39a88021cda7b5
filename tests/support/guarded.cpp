// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "guarded.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace quilo_test {

GuardedBuffer::GuardedBuffer(size_t size) : size_(size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: 5000 bytes with 4096-byte pages give a body of 8192 and a mapping
    // of 16384.
    const size_t body = (size + page - 1) / page * page;
    map_size_ = body + 2 * page;
    void *map = mmap(nullptr, map_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        std::abort();
    }
    map_ = static_cast<uint8_t *>(map);
    // With size 0 no page is made accessible, and data_ points at the trailing guard page.
    if (body != 0 && mprotect(map_ + page, body, PROT_READ | PROT_WRITE) != 0) {
        std::abort();
    }
    // Ends the buffer on the body's last byte: for 5000 bytes data_ is 7288 bytes into the
    // mapping, just before the trailing guard page.
    data_ = map_ + page + body - size;
}

GuardedBuffer::~GuardedBuffer() { munmap(map_, map_size_); }

}  // namespace quilo_test
