// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Deterministic message bytes for tests.
#ifndef QUILO_TEST_PATTERN_H
#define QUILO_TEST_PATTERN_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace quilo_test {

enum class Fill { Random, Zeros, Ones };

// n bytes of the fill; Random is a fixed xorshift stream seeded by `seed`.
std::vector<uint8_t> make_bytes(size_t n, Fill fill, uint64_t seed = 1);

// Sets the bits of the last message byte beyond `databitlen`, and every byte
// after it in `buf`, to junk the hash must ignore.
void add_junk_after(std::vector<uint8_t> &buf, uint64_t databitlen, uint64_t seed);

const char *fill_name(Fill fill);

}  // namespace quilo_test

#endif  // QUILO_TEST_PATTERN_H
