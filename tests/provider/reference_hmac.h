// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The values the quilo provider must produce, computed from their
// definitions over libquilo's one-shot quilo_hash: shared by the provider's
// tests and its fuzzer, so it depends on no test framework.
#ifndef QUILO_TEST_REFERENCE_HMAC_H
#define QUILO_TEST_REFERENCE_HMAC_H

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

namespace quilo_test {

using Bytes = std::vector<uint8_t>;

// Quilo-`bits` of `msg`, from libquilo; aborts if libquilo refuses.
Bytes quilo_digest(int32_t bits, const Bytes &msg);

// HMAC (RFC 2104) over Quilo-`bits` with the block B equal to the rate
// (2560 - 2 bits) / 8 bytes; a key longer than B is replaced by the first
// min(digest, B) bytes of its digest. Built from `digest` alone (a callable
// from Bytes to the Quilo-`bits` digest), so a test can take it from
// whichever library it loaded.
template <typename Digest>
Bytes hmac_from_definition(int32_t bits, const Bytes &key, const Bytes &msg, Digest digest) {
    const size_t block = static_cast<size_t>(2560 - 2 * bits) / 8;
    Bytes k0 = key;
    if (k0.size() > block) {
        k0 = digest(key);
        k0.resize(std::min(k0.size(), block));
    }
    k0.resize(block, 0);
    Bytes inner(block), outer(block);
    for (size_t i = 0; i < block; ++i) {
        inner[i] = static_cast<uint8_t>(k0[i] ^ 0x36);
        outer[i] = static_cast<uint8_t>(k0[i] ^ 0x5c);
    }
    inner.insert(inner.end(), msg.begin(), msg.end());
    const Bytes inner_digest = digest(inner);
    outer.insert(outer.end(), inner_digest.begin(), inner_digest.end());
    return digest(outer);
}

// The same over libquilo's quilo_hash, linked.
Bytes reference_hmac(int32_t bits, const Bytes &key, const Bytes &msg);

}  // namespace quilo_test

#endif  // QUILO_TEST_REFERENCE_HMAC_H
