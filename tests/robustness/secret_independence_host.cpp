// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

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
// final; through the one-call hash for whole bytes; and through the
// many-message calls, quilo_hash_many and quilo_hasher_update_many (whose
// lanes run in lockstep on avx2, one after another on portable), on sets of
// messages whose lengths (public) make the lanes turn over at every phase.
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

using HashFn = int32_t (*)(int32_t, const void *, size_t, uint8_t *);
using HashManyFn = int32_t (*)(int32_t, size_t, const void *const *, const size_t *, uint8_t *);
using UpdateManyFn = int32_t (*)(quilo_hasher *const *, size_t, const void *const *, const size_t *);

// A many-message call over secret messages: `call` hashes the set into
// `digests`; each digest must equal quilo_hash's on the same bytes defined.
template <typename Call>
void check_many_call(const char *what, int32_t hashbitlen, const std::vector<size_t> &lens, HashFn hash,
                     Call call, Counts &counts) {
    size_t total = 0;
    for (size_t len : lens) {
        total += len;
    }
    std::vector<uint8_t> bytes(total + 1);
    for (size_t i = 0; i < total; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 151 + 3);
    }
    std::vector<const void *> data;
    const size_t out = static_cast<size_t>(hashbitlen / 8);
    std::vector<uint8_t> plain(lens.size() * out), secret(plain.size());
    for (size_t i = 0, at = 0; i < lens.size(); at += lens[i], ++i) {
        data.push_back(bytes.data() + at);
        if (hash(hashbitlen, data[i], lens[i], plain.data() + i * out) != 0) {
            ++counts.wrong;
        }
    }
    VALGRIND_MAKE_MEM_UNDEFINED(bytes.data(), total);
    const unsigned before = VALGRIND_COUNT_ERRORS;
    call(data, secret.data());
    const unsigned errors = VALGRIND_COUNT_ERRORS - before;
    VALGRIND_MAKE_MEM_DEFINED(secret.data(), secret.size());
    VALGRIND_MAKE_MEM_DEFINED(bytes.data(), total);
    ++counts.calls;
    if (errors != 0) {
        ++counts.flagged;
    }
    if (secret != plain) {
        ++counts.wrong;
        fprintf(stderr, "%s, Quilo-%d: digests differ from the ones on defined data\n", what, hashbitlen);
    }
}

void check_many(int32_t h, uint64_t rate, HashFn hash, HashManyFn hash_many, UpdateManyFn update_many,
                int32_t (*init)(quilo_hasher *, int32_t), int32_t (*final)(quilo_hasher *, uint8_t *),
                Counts &counts) {
    const size_t r = static_cast<size_t>(rate / 8);
    // Empty, short, around one and two blocks, several: more messages than
    // lanes, ending in every phase while others go on.
    const std::vector<size_t> lens = {0, 1, r - 1, r, r + 1, 2 * r + 5, 3 * r, 7, r - 2};
    const size_t out = static_cast<size_t>(h / 8);
    check_many_call("quilo_hash_many", h, lens, hash,
                    [&](const std::vector<const void *> &data, uint8_t *digests) {
                        if (hash_many(h, lens.size(), data.data(), lens.data(), digests) != 0) {
                            ++counts.wrong;
                        }
                    },
                    counts);
    // Each message in two pieces, cut at a third, in two calls; the second
    // names the first hasher twice, with an empty piece.
    check_many_call("quilo_hasher_update_many", h, lens, hash,
                    [&](const std::vector<const void *> &data, uint8_t *digests) {
                        const size_t n = lens.size();
                        std::vector<quilo_hasher> hashers(n);
                        std::vector<quilo_hasher *> named;
                        std::vector<const void *> first, second;
                        std::vector<size_t> first_lens, second_lens;
                        for (size_t i = 0; i < n; ++i) {
                            if (init(&hashers[i], h) != 0) {
                                ++counts.wrong;
                            }
                            named.push_back(&hashers[i]);
                            const size_t cut = lens[i] / 3;
                            first.push_back(data[i]);
                            first_lens.push_back(cut);
                            second.push_back(static_cast<const uint8_t *>(data[i]) + cut);
                            second_lens.push_back(lens[i] - cut);
                        }
                        named.push_back(&hashers[0]);
                        second.push_back(nullptr);
                        second_lens.push_back(0);
                        if (update_many(named.data(), n, first.data(), first_lens.data()) != 0 ||
                            update_many(named.data(), n + 1, second.data(), second_lens.data()) != 0) {
                            ++counts.wrong;
                        }
                        for (size_t i = 0; i < n; ++i) {
                            if (final(&hashers[i], digests + i * out) != 0) {
                                ++counts.wrong;
                            }
                        }
                    },
                    counts);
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
    const auto hash = symbol<HashFn>(handle, "quilo_hash");
    const auto hash_many = symbol<HashManyFn>(handle, "quilo_hash_many");
    const auto update_many = symbol<UpdateManyFn>(handle, "quilo_hasher_update_many");
    const auto engine = symbol<const char *(*)()>(handle, "quilo_engine");
    if (!init || !update_bits || !final || !hash || !hash_many || !update_many || !engine) {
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
        check_many(h, v.rate, hash, hash_many, update_many, init, final, counts);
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
