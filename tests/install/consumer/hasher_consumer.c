// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

/* A program on libquilo: prints the Quilo-512 digest of "abc", hashed in two
 * updates, in lower-case hex. */
#include <stdio.h>

#include <quilo_hasher.h>

int main(void) {
    quilo_hasher h;
    uint8_t digest[64];
    if (quilo_hasher_init(&h, 512) != QUILO_OK || quilo_hasher_update(&h, "ab", 2) != QUILO_OK ||
        quilo_hasher_update(&h, "c", 1) != QUILO_OK || quilo_hasher_final(&h, digest) != QUILO_OK) {
        fputs("libquilo failed\n", stderr);
        return 1;
    }
    for (size_t i = 0; i < sizeof digest; ++i) {
        printf("%02x", digest[i]);
    }
    putchar('\n');
    return 0;
}
