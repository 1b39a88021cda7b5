// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// main_test's report: five built-in messages hashed at each digest length,
// printed with their digests as hexadecimal text.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

#include "internal.h"

namespace {

const char kBanner[] = "============================================================";

const uint8_t range_00_1f[32] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
};
const uint8_t bits_1[1] = {0x80};
// Thirteen bits: the eight of 0xCA and the top five of 0xF0.
const uint8_t bits_13[2] = {0xCA, 0xF0};
const uint8_t allzero_64b[64] = {0};

struct TestCase {
    const char *name;
    const uint8_t *message;
    size_t bytes_printed;
    uint64_t databitlen;
};

const TestCase cases[5] = {
    {"Empty", nullptr, 0, 0},
    {"Range-00-1F", range_00_1f, 32, 256},
    {"Bits-1", bits_1, 1, 1},
    {"Bits-13", bits_13, 2, 13},
    {"AllZero-64B", allzero_64b, 64, 512},
};

const int32_t digests[3] = {512, 768, 1024};

// Sixteen upper-case bytes a line, single spaces between them.
void hex_dump(const uint8_t *bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        printf("%02X", bytes[i]);
        if (i + 1 < n) {
            putc((i + 1) % 16 == 0 ? '\n' : ' ', stdout);
        }
    }
    putc('\n', stdout);
}

}  // namespace

int32_t known_answer_report(void) {
    for (const int32_t d : digests) {
        uint8_t *digest = static_cast<uint8_t *>(malloc(static_cast<size_t>(d / 8)));
        if (digest == nullptr) {
            static const char message[] = "malloc failed for digest buffer\n";
            fwrite(message, 1, sizeof message - 1, stderr);
            return 1;
        }
        puts(kBanner);
        printf("Quilo-%d\n", d);
        puts(kBanner);
        putc('\n', stdout);
        for (size_t i = 0; i < 5; ++i) {
            const TestCase &c = cases[i];
            // Hash before printing, so a failing case prints nothing.
            const int32_t rc = bench_crypt_hash(d, c.message, c.databitlen, digest);
            if (rc != 0) {
                fprintf(stderr, "CryptHash failed on Quilo-%d, case = %s, rc = %d\n", d, c.name, rc);
                free(digest);
                return 1;
            }
            printf("[Case %zu] %s\n", i + 1, c.name);
            printf("Msg_Len = %llu\n", static_cast<unsigned long long>(c.databitlen));
            puts("Msg =");
            if (c.bytes_printed == 0) {
                putc('\n', stdout);
            } else {
                hex_dump(c.message, c.bytes_printed);
            }
            printf("Dst_Len = %d\n", d);
            puts("Dst =");
            hex_dump(digest, static_cast<size_t>(d / 8));
            putc('\n', stdout);
        }
        free(digest);
    }
    return 0;
}
