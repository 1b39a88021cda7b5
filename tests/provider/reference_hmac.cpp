// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "reference_hmac.h"

#include <stdlib.h>

#include <algorithm>

#include "quilo_hasher.h"

namespace quilo_test {

Bytes quilo_digest(int32_t bits, const Bytes &msg) {
    Bytes out(static_cast<size_t>(bits) / 8);
    if (quilo_hash(bits, msg.data(), msg.size(), out.data()) != QUILO_OK) {
        abort();
    }
    return out;
}

Bytes reference_hmac(int32_t bits, const Bytes &key, const Bytes &msg) {
    const size_t block = static_cast<size_t>(2560 - 2 * bits) / 8;
    Bytes k0 = key;
    if (k0.size() > block) {
        k0 = quilo_digest(bits, key);
        k0.resize(std::min(k0.size(), block));
    }
    k0.resize(block, 0);
    Bytes inner(block), outer(block);
    for (size_t i = 0; i < block; ++i) {
        inner[i] = static_cast<uint8_t>(k0[i] ^ 0x36);
        outer[i] = static_cast<uint8_t>(k0[i] ^ 0x5c);
    }
    inner.insert(inner.end(), msg.begin(), msg.end());
    const Bytes inner_digest = quilo_digest(bits, inner);
    outer.insert(outer.end(), inner_digest.begin(), inner_digest.end());
    return quilo_digest(bits, outer);
}

}  // namespace quilo_test
