// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The two exports of the fast library.
#include "quilo.h"
#include "quilo_fast.h"
#include "sponge.h"

int32_t CryptHash(int32_t hashbitlen, const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    // The pointer checks come first, so a bad length with a null digest is -1.
    if (digest == nullptr) {
        return -1;
    }
    if (databitlen != 0 && data == nullptr) {
        return -1;
    }
    switch (hashbitlen) {
    case 1024:
        ql_hash1024(data, databitlen, digest);
        break;
    case 768:
        ql_hash768_fast(data, databitlen, digest);
        break;
    case 512:
        ql_hash512_fast(data, databitlen, digest);
        break;
    default:
        return -2;
    }
    ql_wipe_stack();
    return 0;
}

void quilo1024_hash(const uint8_t *data, uint64_t databitlen, uint8_t *digest) {
    ql_hash1024(data, databitlen, digest);
    ql_wipe_stack();
}
