// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Buffers that sit right against an inaccessible page, so that a read or a
// write one byte past their end faults at once.
#ifndef QUILO_TEST_GUARDED_H
#define QUILO_TEST_GUARDED_H

#include <stddef.h>
#include <stdint.h>

namespace quilo_test {

class GuardedBuffer {
public:
    // `size` usable bytes whose last byte is followed by a PROT_NONE page;
    // a PROT_NONE page also precedes the mapping.
    explicit GuardedBuffer(size_t size);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;

    uint8_t *data() { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t *map_;
    size_t map_size_;
    uint8_t *data_;
    size_t size_;
};

}  // namespace quilo_test

#endif  // QUILO_TEST_GUARDED_H
