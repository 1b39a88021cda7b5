// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The values the quilo provider must produce, computed from their
// definitions over libquilo's one-shot quilo_hash: shared by the provider's
// tests and its fuzzer, so it depends on no test framework.
#ifndef QUILO_TEST_REFERENCE_HMAC_H
#define QUILO_TEST_REFERENCE_HMAC_H

#include <stdint.h>

#include <vector>

namespace quilo_test {

using Bytes = std::vector<uint8_t>;

// Quilo-`bits` of `msg`, from libquilo; aborts if libquilo refuses.
Bytes quilo_digest(int32_t bits, const Bytes &msg);

// HMAC (RFC 2104) over Quilo-`bits` with the block B equal to the rate
// (2560 - 2 bits) / 8 bytes; a key longer than B is replaced by the first
// min(digest, B) bytes of its digest. Built from quilo_hash alone.
Bytes reference_hmac(int32_t bits, const Bytes &key, const Bytes &msg);

}  // namespace quilo_test

#endif  // QUILO_TEST_REFERENCE_HMAC_H
