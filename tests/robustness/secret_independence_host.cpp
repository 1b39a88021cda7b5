// Shows whether a library's hashing depends on the message only through its
// data flow. Run under valgrind's memcheck: the message bytes are marked
// undefined, so memcheck reports every conditional jump or move and every
// memory address computed from them ("Conditional jump or move depends on
// uninitialised value(s)", "Use of uninitialised value of size N"). The
// message length stays defined: it is public.
//
//   valgrind -q secret_independence_host NAME=LIBRARY.so [--expect-flagged]
//   QUILO_ENGINE=E valgrind -q secret_independence_host libquilo=libquilo.so
//
// libquilo is checked on the engine QUILO_ENGINE asks for (the host fails
// if the library chose another), through its hasher: the message in two
// updates, the second ending inside a byte where the length says so, then
// final; and through the one-call hash for whole bytes.
//
// By default every digest length is hashed at every bit length from 0 to one
// full block, and at a few lengths of several blocks; the run passes when no
// call adds a memcheck error. With --expect-flagged a few lengths suffice and
// the run passes when every call adds one: that is how the check is shown to
// work, on a library that indexes a table with message-derived bytes.
// Either way each digest must equal the one the same call gives on defined
// data, so the check cannot pass on a call that did nothing.
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <valgrind/memcheck.h>

#include <vector>

#include "named_library.h"
#include "quilo.h"
#include "quilo_fast.h"
#include "quilo_hasher.h"

namespace {

struct Counts {
    unsigned calls = 0;
    unsigned flagged = 0;
    unsigned wrong = 0;
};

// One hash of `len` bits, first on defined bytes, then on the same bytes
// marked undefined; counts the memcheck errors of the second call.
template <typename Hash>
void check_call(const char *what, int32_t hashbitlen, uint64_t len, Hash hash, Counts &counts) {
    const size_t nbytes = static_cast<size_t>((len + 7) / 8);
    std::vector<uint8_t> msg(nbytes + 1);
    for (size_t i = 0; i < nbytes; ++i) {
        msg[i] = static_cast<uint8_t>(i * 131 + len * 7 + 1);
    }
    std::vector<uint8_t> plain(static_cast<size_t>(hashbitlen / 8));
    std::vector<uint8_t> secret(plain.size());
    hash(msg.data(), len, plain.data());

    VALGRIND_MAKE_MEM_UNDEFINED(msg.data(), nbytes);
    const unsigned before = VALGRIND_COUNT_ERRORS;
    hash(msg.data(), len, secret.data());
    const unsigned errors = VALGRIND_COUNT_ERRORS - before;
    // The digest derives from the message; the host may look at it now.
    VALGRIND_MAKE_MEM_DEFINED(secret.data(), secret.size());
    VALGRIND_MAKE_MEM_DEFINED(msg.data(), nbytes);

    ++counts.calls;
    if (errors != 0) {
        ++counts.flagged;
    }
    if (secret != plain) {
        ++counts.wrong;
        fprintf(stderr, "%s, Quilo-%d, %llu bits: digest differs from the one on defined data\n", what,
                hashbitlen, static_cast<unsigned long long>(len));
    }
}

struct Variant {
    int32_t hashbitlen;
    uint64_t rate;
};
constexpr Variant kVariants[] = {{512, 1536}, {768, 1024}, {1024, 512}};

// Every bit length from 0 to one block, and a few of several blocks.
std::vector<uint64_t> all_lengths(uint64_t rate) {
    std::vector<uint64_t> lengths;
    for (uint64_t len = 0; len <= rate; ++len) {
        lengths.push_back(len);
    }
    for (uint64_t len : {2 * rate - 1, 2 * rate, 3 * rate + 13}) {
        lengths.push_back(len);
    }
    return lengths;
}

template <typename F>
F symbol(void *handle, const char *name) {
    return reinterpret_cast<F>(dlsym(handle, name));
}

int check_libquilo(const char *path) {
    const char *wanted = getenv("QUILO_ENGINE");
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr || wanted == nullptr) {
        fprintf(stderr, "dlopen %s: %s, or QUILO_ENGINE unset\n", path, handle ? "ok" : dlerror());
        return 1;
    }
    const auto init = symbol<int32_t (*)(quilo_hasher *, int32_t)>(handle, "quilo_hasher_init");
    const auto update_bits =
        symbol<int32_t (*)(quilo_hasher *, const void *, uint64_t)>(handle, "quilo_hasher_update_bits");
    const auto final = symbol<int32_t (*)(quilo_hasher *, uint8_t *)>(handle, "quilo_hasher_final");
    const auto hash = symbol<int32_t (*)(int32_t, const void *, size_t, uint8_t *)>(handle, "quilo_hash");
    const auto engine = symbol<const char *(*)()>(handle, "quilo_engine");
    if (!init || !update_bits || !final || !hash || !engine) {
        fprintf(stderr, "%s lacks part of the libquilo API\n", path);
        return 1;
    }
    if (strcmp(engine(), wanted) != 0) {
        fprintf(stderr, "libquilo chose %s, not %s, on this (emulated) processor\n", engine(), wanted);
        return 1;
    }
    Counts counts;
    for (const Variant &v : kVariants) {
        const int32_t h = v.hashbitlen;
        for (uint64_t len : all_lengths(v.rate)) {
            check_call("hasher", h, len,
                       [&](const uint8_t *data, uint64_t n, uint8_t *digest) {
                           quilo_hasher st;
                           const uint64_t first = 8 * (n / 16);  // whole bytes, about half
                           if (init(&st, h) != 0 || update_bits(&st, data, first) != 0 ||
                               update_bits(&st, data + first / 8, n - first) != 0 || final(&st, digest) != 0) {
                               ++counts.wrong;
                           }
                       },
                       counts);
            if (len % 8 == 0) {
                check_call("quilo_hash", h, len,
                           [&](const uint8_t *data, uint64_t n, uint8_t *digest) {
                               if (hash(h, data, static_cast<size_t>(n / 8), digest) != 0) {
                                   ++counts.wrong;
                               }
                           },
                           counts);
            }
        }
    }
    printf("libquilo (%s): %u calls on secret messages, %u with a secret-dependent branch or address, "
           "%u wrong digests\n",
           wanted, counts.calls, counts.flagged, counts.wrong);
    dlclose(handle);
    return counts.wrong == 0 && counts.flagged == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3 || strchr(argv[1], '=') == nullptr ||
        (argc == 3 && strcmp(argv[2], "--expect-flagged") != 0)) {
        fprintf(stderr, "usage: %s NAME=LIBRARY.so [--expect-flagged]\n", argv[0]);
        return 2;
    }
    if (!RUNNING_ON_VALGRIND) {
        fprintf(stderr, "%s must run under valgrind's memcheck\n", argv[0]);
        return 2;
    }
    const bool expect_flagged = argc == 3;
    if (strncmp(argv[1], "libquilo=", 9) == 0) {
        return check_libquilo(argv[1] + 9);
    }
    NamedLibrary named;
    if (!open_named_library(argv[1], named)) {
        return 1;
    }
    const char *name = named.name;
    const quilo_crypthash_fn crypt_hash = named.crypt_hash;
    const quilo1024_hash_fn hash1024 = named.hash1024;

    Counts counts;
    for (const Variant &v : kVariants) {
        const std::vector<uint64_t> lengths =
            expect_flagged ? std::vector<uint64_t>{8, v.rate - 1} : all_lengths(v.rate);
        const int32_t h = v.hashbitlen;
        for (uint64_t len : lengths) {
            check_call("CryptHash", h, len,
                       [&](const uint8_t *data, uint64_t n, uint8_t *digest) {
                           if (crypt_hash(h, data, n, digest) != 0) {
                               ++counts.wrong;
                           }
                       },
                       counts);
            if (hash1024 != nullptr && h == 1024) {
                check_call("quilo1024_hash", h, len, hash1024, counts);
            }
        }
    }

    printf("%s: %u calls on secret messages, %u with a secret-dependent branch or address, "
           "%u wrong digests\n",
           name, counts.calls, counts.flagged, counts.wrong);
    dlclose(named.handle);
    if (counts.wrong != 0) {
        return 1;
    }
    if (expect_flagged) {
        return counts.flagged == counts.calls ? 0 : 1;
    }
    return counts.flagged == 0 ? 0 : 1;
}
