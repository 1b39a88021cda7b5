// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Split fuzzer: each input is a message and a way of cutting it into
// updates, run through libquilo's hasher on every engine this processor
// runs, and compared with one CryptHash call of the checking library (the
// fast one, or the reference where the build has no fast one) over the
// whole message. Along the way it copies the hasher, takes finals in the
// middle (each checked against CryptHash of the prefix), and, once the
// message has ended inside a byte, checks that further updates are refused
// without a change.
//
// Input layout, every byte optional (missing bytes read as 0):
//   byte 0   digest length (512, 768 or 1024)
//   byte 1   number of cuts n (0 .. 31)
//   n bytes  one per cut: bits 0-1 the kind (update, update_bits, copy,
//            final), bits 2-7 the piece length, scaled up to about two
//            blocks by the rate
//   byte     bits of the last partial byte (0 .. 7)
//   ...      the message bytes
// Each piece is copied to a heap block of exactly its size, so
// AddressSanitizer catches a read one byte too far.
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "dispatch.h"
#include "hasher_internal.h"
#include "quilo.h"
#include "quilo_hasher.h"

namespace {

quilo_crypthash_fn g_check;

[[noreturn]] void fail(const char *what, const char *engine, int32_t hashbitlen, uint64_t bits) {
    fprintf(stderr, "DISAGREEMENT (%s) on engine %s: Quilo-%d, %llu bits\n", what, engine, hashbitlen,
            static_cast<unsigned long long>(bits));
    abort();
}

std::vector<uint8_t> expected(int32_t hashbitlen, const uint8_t *msg, uint64_t bits) {
    std::vector<uint8_t> d(hashbitlen / 8);
    if (g_check(hashbitlen, msg, bits, d.data()) != 0) {
        abort();
    }
    return d;
}

// Runs the update on a heap copy of exactly the bytes it may read.
int32_t update_from_heap(quilo_hasher *h, const uint8_t *src, uint64_t bits, bool as_bits) {
    const size_t n = static_cast<size_t>((bits + 7) / 8);
    std::vector<uint8_t> piece(src, src + n);
    const uint8_t *p = piece.empty() ? nullptr : piece.data();
    return as_bits ? quilo_hasher_update_bits(h, p, bits) : quilo_hasher_update(h, p, n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    void *check = dlopen(QUILO_CHECK_PATH, RTLD_NOW | RTLD_LOCAL);
    g_check = check ? reinterpret_cast<quilo_crypthash_fn>(dlsym(check, "CryptHash")) : nullptr;
    if (g_check == nullptr) {
        fprintf(stderr, "cannot load %s\n", QUILO_CHECK_PATH);
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
    size_t pos = 0;
    auto next = [&]() -> uint8_t { return pos < size ? input[pos++] : 0; };
    const int32_t hashbitlen = 512 + 256 * (next() % 3);
    const size_t rate = static_cast<size_t>(2560 - 2 * hashbitlen) / 8;
    const unsigned cuts = next() % 32;
    std::vector<uint8_t> plan(cuts);
    for (uint8_t &p : plan) {
        p = next();
    }
    const unsigned last_bits = next() % 8;
    const uint8_t *msg = input + pos;
    const size_t msg_bytes = size - pos;
    // The message: every whole byte, then `last_bits` bits of one more.
    const size_t whole = last_bits != 0 && msg_bytes > 0 ? msg_bytes - 1 : msg_bytes;
    const uint64_t total_bits = 8 * static_cast<uint64_t>(whole) + (msg_bytes > whole ? last_bits : 0);
    const std::vector<uint8_t> want = expected(hashbitlen, msg, total_bits);

    for (unsigned id = 0; id < quilo::kEngineCount; ++id) {
        if (!quilo::engine_usable(id)) {
            continue;
        }
        const quilo::EngineId engine = static_cast<quilo::EngineId>(id);
        const char *name = quilo::engine(engine).name;
        quilo_hasher h;
        if (quilo::hasher_init_on(&h, hashbitlen, engine) != QUILO_OK) {
            fail("init", name, hashbitlen, 0);
        }
        size_t done = 0;
        for (const uint8_t p : plan) {
            const size_t n = std::min(whole - done, (p >> 2) * (2 * rate) / 63 + (p >> 2) % 3);
            switch (p & 3) {
            case 0:
                if (update_from_heap(&h, msg + done, 8 * uint64_t{n}, false) != QUILO_OK) {
                    fail("update", name, hashbitlen, 8 * done);
                }
                break;
            case 1:
                if (update_from_heap(&h, msg + done, 8 * uint64_t{n}, true) != QUILO_OK) {
                    fail("update_bits", name, hashbitlen, 8 * done);
                }
                break;
            case 2: {
                // Go on with a copy; the original is scribbled over.
                quilo_hasher copy;
                memcpy(&copy, &h, sizeof h);
                memset(&h, 0xA5, sizeof h);
                if (update_from_heap(&copy, msg + done, 8 * uint64_t{n}, false) != QUILO_OK) {
                    fail("update of a copy", name, hashbitlen, 8 * done);
                }
                memcpy(&h, &copy, sizeof h);
                break;
            }
            default: {
                std::vector<uint8_t> mid(hashbitlen / 8);
                if (quilo_hasher_final(&h, mid.data()) != QUILO_OK ||
                    mid != expected(hashbitlen, msg, 8 * uint64_t{done})) {
                    fail("final of a prefix", name, hashbitlen, 8 * done);
                }
                if (update_from_heap(&h, msg + done, 8 * uint64_t{n}, false) != QUILO_OK) {
                    fail("update after final", name, hashbitlen, 8 * done);
                }
                break;
            }
            }
            done += n;
        }
        if (update_from_heap(&h, msg + done, total_bits - 8 * uint64_t{done}, true) != QUILO_OK) {
            fail("last update_bits", name, hashbitlen, total_bits);
        }
        if (total_bits % 8 != 0) {
            // Nothing may follow a partial byte, and the refusal changes nothing.
            const quilo_hasher before = h;
            const uint8_t one = 0xFF;
            if (quilo_hasher_update(&h, &one, 1) != QUILO_ERR_PARTIAL_BYTE ||
                quilo_hasher_update_bits(&h, &one, 1) != QUILO_ERR_PARTIAL_BYTE ||
                memcmp(&before, &h, sizeof h) != 0) {
                fail("update after a partial byte", name, hashbitlen, total_bits);
            }
        }
        std::vector<uint8_t> got(hashbitlen / 8);
        if (quilo_hasher_final(&h, got.data()) != QUILO_OK || got != want) {
            fail("digest", name, hashbitlen, total_bits);
        }
        // The one-call hash of the whole bytes agrees too.
        if (total_bits % 8 == 0) {
            std::vector<uint8_t> one(hashbitlen / 8);
            std::vector<uint8_t> copy(msg, msg + whole);
            if (quilo::hash_on(engine, hashbitlen, copy.empty() ? nullptr : copy.data(), whole, one.data()) !=
                    QUILO_OK ||
                one != want) {
                fail("one-call digest", name, hashbitlen, total_bits);
            }
        }
    }
    return 0;
}
