// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

/* A program that depends on an installed Quilo: prints the Quilo-512 digest
 * of "abc" in lower-case hex. Built once per library. */
#include <stdio.h>
#include <string.h>

#include <quilo.h>
#ifdef CONSUMER_FAST
#include <quilo_fast.h>
#endif

int main(void) {
    const uint8_t msg[] = "abc";
    uint8_t digest[64];
    if (CryptHash(512, msg, 24, digest) != 0) {
        fputs("CryptHash failed\n", stderr);
        return 1;
    }
#ifdef CONSUMER_FAST
    /* The second export of the fast library agrees with CryptHash. */
    uint8_t d1[128], d2[128];
    quilo1024_hash(msg, 24, d1);
    if (CryptHash(1024, msg, 24, d2) != 0 || memcmp(d1, d2, sizeof d1) != 0) {
        fputs("quilo1024_hash disagrees with CryptHash\n", stderr);
        return 1;
    }
#endif
    for (size_t i = 0; i < sizeof digest; ++i) {
        printf("%02x", digest[i]);
    }
    putchar('\n');
    return 0;
}
