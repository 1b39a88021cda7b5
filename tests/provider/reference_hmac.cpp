// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "reference_hmac.h"

#include <stdlib.h>

#include "quilo_hasher.h"

namespace quilo_test {

// The output holds bits / 8 bytes, 64 for 512.
Bytes quilo_digest(int32_t bits, const Bytes &msg) {
    Bytes out(static_cast<size_t>(bits) / 8);
    if (quilo_hash(bits, msg.data(), msg.size(), out.data()) != QUILO_OK) {
        abort();
    }
    return out;
}

Bytes reference_hmac(int32_t bits, const Bytes &key, const Bytes &msg) {
    // bits is bound into the callable, so each hash uses the same length that sets the block.
    return hmac_from_definition(bits, key, msg, [bits](const Bytes &m) { return quilo_digest(bits, m); });
}

}  // namespace quilo_test
