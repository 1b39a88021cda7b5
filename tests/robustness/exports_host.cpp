// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A host that loads every Quilo library given on its command line and calls
// each of its exports: CryptHash on its success and failure paths for every
// digest length, quilo1024_hash, and the two reports. It is meant to run
// under valgrind's memcheck, which then sees every allocation the libraries
// make and every byte they read or write.
//
//   exports_host [--no-mainspeed] NAME=LIBRARY.so...   (NAME: ref, fast or bench)
//
// Exits 0 when every call returned what it should, 1 otherwise.
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "quilo.h"
#include "quilo_bench.h"
#include "quilo_fast.h"
#include "named_library.h"

namespace {

int g_failures = 0;

void check(bool ok, const char *lib, const char *what) {
    if (!ok) {
        fprintf(stderr, "%s: %s\n", lib, what);
        ++g_failures;
    }
}

void exercise_crypt_hash(const char *lib, quilo_crypthash_fn crypt_hash, quilo1024_hash_fn hash1024) {
    // quilo_bench answers 1 and 2 where the other two answer -1 and -2.
    const bool positive_codes = strcmp(lib, "bench") == 0;
    const int32_t null_code = positive_codes ? 1 : -1;
    const int32_t length_code = positive_codes ? 2 : -2;
    const struct {
        int32_t hashbitlen;
        uint64_t rate;
    } variants[] = {{512, 1536}, {768, 1024}, {1024, 512}};

    for (const auto &v : variants) {
        const uint64_t lengths[] = {0, 1, 7, 8, v.rate - 2, v.rate - 1, v.rate, v.rate + 1, 3 * v.rate + 5};
        for (uint64_t len : lengths) {
            // Exactly the message's bytes on the heap, so memcheck flags a read past them.
            const size_t nbytes = static_cast<size_t>((len + 7) / 8);
            uint8_t *msg = static_cast<uint8_t *>(malloc(nbytes == 0 ? 1 : nbytes));
            for (size_t i = 0; i < nbytes; ++i) {
                msg[i] = static_cast<uint8_t>(i * 29 + len);
            }
            std::vector<uint8_t> digest(static_cast<size_t>(v.hashbitlen / 8));
            check(crypt_hash(v.hashbitlen, msg, len, digest.data()) == 0, lib, "CryptHash failed");
            if (hash1024 != nullptr && v.hashbitlen == 1024) {
                std::vector<uint8_t> direct(128);
                hash1024(msg, len, direct.data());
                check(direct == digest, lib, "quilo1024_hash differs from CryptHash");
            }
            free(msg);
        }
        std::vector<uint8_t> digest(static_cast<size_t>(v.hashbitlen / 8));
        check(crypt_hash(v.hashbitlen, nullptr, 0, digest.data()) == 0, lib, "empty message refused");
        check(crypt_hash(v.hashbitlen, nullptr, 8, digest.data()) == null_code, lib, "null data accepted");
        check(crypt_hash(v.hashbitlen, digest.data(), 8, nullptr) == null_code, lib, "null digest accepted");
    }
    uint8_t digest[128] = {0};
    check(crypt_hash(640, digest, 8, digest) == length_code, lib, "digest length 640 accepted");
    if (strcmp(lib, "ref") == 0) {
        // The reference library's failing allocation, and its wrap guard.
        check(crypt_hash(512, digest, uint64_t{1} << 62, digest) == -3, lib, "2^62 bits accepted");
        check(crypt_hash(512, digest, UINT64_MAX, digest) == -3, lib, "2^64 - 1 bits accepted");
    }
}

}  // namespace

int main(int argc, char **argv) {
    bool with_mainspeed = true;
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "--no-mainspeed") == 0) {
        with_mainspeed = false;
        first = 2;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: %s [--no-mainspeed] NAME=LIBRARY.so...\n", argv[0]);
        return 2;
    }
    for (int i = first; i < argc; ++i) {
        NamedLibrary named;
        if (!open_named_library(argv[i], named)) {
            return 1;
        }
        const char *lib = named.name;
        auto main_test = reinterpret_cast<quilo_report_fn>(dlsym(named.handle, "main_test"));
        auto mainspeed = reinterpret_cast<quilo_report_fn>(dlsym(named.handle, "mainspeed"));
        exercise_crypt_hash(lib, named.crypt_hash, named.hash1024);
        if (main_test != nullptr) {
            check(main_test() == 0, lib, "main_test failed");
        }
        if (mainspeed != nullptr && with_mainspeed) {
            check(mainspeed() == 0, lib, "mainspeed failed");
        }
        fflush(stdout);
        dlclose(named.handle);
    }
    return g_failures == 0 ? 0 : 1;
}
