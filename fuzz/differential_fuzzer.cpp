// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Differential fuzzer: each input becomes one CryptHash call (digest length,
// message length in bits, message bytes, pointer case), made on every Quilo
// library with the same arguments. All of them must return the same status
// (the bench library's positive codes mapped to the negative ones) and, on
// success, the same digest bytes; quilo1024_hash must agree with them too.
// A failing call must leave the digest buffer as it was.
//
// One input in four (by its size) also becomes a set of messages for
// libquilo's quilo_hash_many (on the engine it chooses), each digest
// checked against the reference library's CryptHash of that message alone;
// the reference is slow, and the single calls keep most of the time.
//
// Input layout, every byte optional (missing bytes read as 0):
//   byte 0   digest length: 512, 768 or 1024, one value in 16 an invalid one
//            picked by the next byte
//   byte 1   bits 0-2 length kind, bits 3-4 pointer case, bits 5-7 offset of
//            the message from an aligned address
//   ...      the length kind's own bytes, then the message bytes
// The message is copied to a heap buffer whose last byte is the message's
// last byte, so AddressSanitizer catches a read one byte too far.
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "quilo.h"
#include "quilo_fast.h"
#include "quilo_hasher.h"

namespace {

struct Library {
    const char *name;
    const char *path;
    bool positive_codes;  // quilo_bench returns 1 and 2 where the others return -1 and -2
    quilo_crypthash_fn crypt_hash = nullptr;
    quilo1024_hash_fn hash1024 = nullptr;
};

Library g_libraries[] = {
    {"ref", QUILO_REF_PATH, false},
    {"fast", QUILO_FAST_PATH, false},
    {"bench", QUILO_BENCH_PATH, true},
};

// Digest lengths every library must refuse, near the accepted ones and far off.
const int32_t kBadLengths[] = {0,    1,    256,   384,   511,   513,  640,  767,
                               769,  1023, 1025,  1280,  1536,  2048, -512, -768,
                               -1024, 64,  128,   4096,  INT32_MIN, INT32_MAX,
                               INT32_MIN + 512, 512 + 65536, 1024 - 65536};

const uint64_t kRates[] = {1536, 1024, 512};

uint64_t rate_of(int32_t hashbitlen) {
    switch (hashbitlen) {
    case 512: return 1536;
    case 768: return 1024;
    case 1024: return 512;
    default: return 1024;  // any rate will do for a length that is refused
    }
}

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    const uint8_t *rest() const { return data_ + pos_; }
    size_t rest_size() const { return pos_ < size_ ? size_ - pos_ : 0; }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

enum class Pointers { Normal, NullData, NullDigest };

struct Call {
    int32_t hashbitlen;
    uint64_t databitlen;
    Pointers pointers;
    bool huge;  // no message buffer of that size exists
    size_t offset;
};

// The status every library must return, in the negative convention; -3 only
// for the huge lengths that reach the reference library's allocation.
int32_t expected_status(const Call &c) {
    if (c.pointers == Pointers::NullDigest) return -1;
    if (c.pointers == Pointers::NullData && c.databitlen != 0) return -1;
    if (c.hashbitlen != 512 && c.hashbitlen != 768 && c.hashbitlen != 1024) return -2;
    return c.huge ? -3 : 0;
}

uint64_t boundary_length(Reader &in, uint64_t rate) {
    const uint64_t blocks = in.byte() % 5;
    const int64_t delta = static_cast<int64_t>(in.byte() % 5) - 2;  // -2 .. +2
    const int64_t len = static_cast<int64_t>(blocks * rate) + delta;
    return len < 0 ? 0 : static_cast<uint64_t>(len);
}

Call decode(Reader &in) {
    Call c{};
    const uint8_t pick = in.byte() % 16;
    if (pick < 5) {
        c.hashbitlen = 512;
    } else if (pick < 10) {
        c.hashbitlen = 768;
    } else if (pick < 15) {
        c.hashbitlen = 1024;
    } else {
        c.hashbitlen = kBadLengths[in.byte() % (sizeof kBadLengths / sizeof kBadLengths[0])];
    }
    const uint8_t mode = in.byte();
    switch ((mode >> 3) & 3) {
    case 2: c.pointers = Pointers::NullData; break;
    case 3: c.pointers = Pointers::NullDigest; break;
    default: c.pointers = Pointers::Normal; break;
    }
    c.offset = mode >> 5;
    switch (mode & 7) {
    case 0:
    case 1:
    case 2:
        c.databitlen = boundary_length(in, rate_of(c.hashbitlen));
        break;
    case 3:  // the boundaries of another digest length's rate
        c.databitlen = boundary_length(in, kRates[in.byte() % 3]);
        break;
    case 4:
    case 5: {
        const uint16_t r = in.u16();
        c.databitlen = r % (8 * in.rest_size() + 1);
        break;
    }
    case 6:
        c.databitlen = 8 * in.rest_size();
        break;
    default:  // lengths near 2^64, or past any address space
        c.huge = true;
        c.databitlen = (in.byte() & 1) ? UINT64_MAX - in.u16() : (uint64_t{1} << 63) + in.u16();
        break;
    }
    return c;
}

[[noreturn]] void disagree(const char *what, const char *lib, const Call &c, int32_t got,
                           int32_t want) {
    fprintf(stderr, "DISAGREEMENT (%s) in %s: hashbitlen %d, databitlen %llu, pointers %d, "
                    "offset %zu: status %d, expected %d\n",
            what, lib, c.hashbitlen, static_cast<unsigned long long>(c.databitlen),
            static_cast<int>(c.pointers), c.offset, got, want);
    abort();
}

int32_t to_negative_convention(int32_t rc, bool positive_codes) {
    return positive_codes && rc > 0 ? -rc : rc;
}

using HashManyFn = int32_t (*)(int32_t, size_t, const void *const *, const size_t *, uint8_t *);
HashManyFn g_hash_many;

// A set of 0 to 17 messages decoded from the input: byte 0 the digest
// length (as for the single call), byte 1 the count, then per message a
// number of whole blocks (0 to 2, one time in sixteen up to 8) and a
// difference of -2 .. +2 bytes from it. Message i holds the input bytes
// from i on, over and over, in a heap block of exactly its size.
void check_hash_many(const uint8_t *input, size_t size, int32_t hashbitlen) {
    Reader in(input, size);
    in.byte();
    const size_t count = in.byte() % 18;
    const bool valid = hashbitlen == 512 || hashbitlen == 768 || hashbitlen == 1024;
    const size_t rate = static_cast<size_t>(rate_of(hashbitlen) / 8);
    std::vector<std::vector<uint8_t>> messages(count);
    std::vector<const void *> data(count);
    std::vector<size_t> lens(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t kind = in.byte();
        const size_t blocks = kind % 16 == 0 ? kind % 9 : kind % 3;
        const int64_t len = static_cast<int64_t>(blocks * rate) + static_cast<int64_t>(in.byte() % 5) - 2;
        lens[i] = len < 0 ? 0 : static_cast<size_t>(len);
        messages[i].resize(lens[i]);
        for (size_t k = 0; k < lens[i]; ++k) {
            messages[i][k] = size != 0 ? input[(i + k) % size] : static_cast<uint8_t>(k);
        }
        data[i] = messages[i].empty() ? nullptr : messages[i].data();
    }
    const size_t out = valid ? static_cast<size_t>(hashbitlen / 8) : 1;
    std::vector<uint8_t> digests(count * out + (count == 0 ? 1 : 0), 0xA5);
    const int32_t rc = g_hash_many(hashbitlen, count, count == 0 ? nullptr : data.data(),
                                   count == 0 ? nullptr : lens.data(), digests.data());
    const Call c{hashbitlen, 0, Pointers::Normal, false, 0};
    const int32_t want = valid ? QUILO_OK : QUILO_ERR_HASHBITLEN;
    if (rc != want) disagree("quilo_hash_many status", "libquilo", c, rc, want);
    if (!valid) {
        for (uint8_t b : digests) {
            if (b != 0xA5) disagree("quilo_hash_many wrote on failure", "libquilo", c, rc, want);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        uint8_t expected[128];
        if (g_libraries[0].crypt_hash(hashbitlen, messages[i].data(), 8 * uint64_t{lens[i]}, expected) != 0 ||
            memcmp(expected, digests.data() + i * out, out) != 0) {
            fprintf(stderr, "message %zu of %zu, %zu bytes:\n", i, count, lens[i]);
            disagree("quilo_hash_many digest", "libquilo", Call{hashbitlen, 8 * uint64_t{lens[i]}, Pointers::Normal, false, 0},
                     0, 0);
        }
    }
}

void load_libraries() {
    for (Library &lib : g_libraries) {
        void *handle = dlopen(lib.path, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            fprintf(stderr, "dlopen %s: %s\n", lib.path, dlerror());
            abort();
        }
        lib.crypt_hash = reinterpret_cast<quilo_crypthash_fn>(dlsym(handle, "CryptHash"));
        lib.hash1024 = reinterpret_cast<quilo1024_hash_fn>(dlsym(handle, "quilo1024_hash"));
        if (lib.crypt_hash == nullptr) {
            fprintf(stderr, "%s exports no CryptHash\n", lib.path);
            abort();
        }
    }
    void *libquilo = dlopen(QUILO_LIBQUILO_PATH, RTLD_NOW | RTLD_LOCAL);
    g_hash_many = libquilo == nullptr ? nullptr : reinterpret_cast<HashManyFn>(dlsym(libquilo, "quilo_hash_many"));
    if (g_hash_many == nullptr) {
        fprintf(stderr, "dlopen %s, or its quilo_hash_many: %s\n", QUILO_LIBQUILO_PATH, dlerror());
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    load_libraries();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
    Reader in(input, size);
    const Call c = decode(in);

    // The message ends at the end of its heap block. Lengths longer than the
    // input repeat the input's remaining bytes (or a counter when none are left).
    std::vector<uint8_t> storage;
    const uint8_t *data = nullptr;
    if (c.huge) {
        storage.assign(in.rest(), in.rest() + in.rest_size());
        storage.push_back(0x5A);
        data = storage.data();
    } else {
        const size_t nbytes = static_cast<size_t>((c.databitlen + 7) / 8);
        storage.resize(c.offset + nbytes);
        for (size_t i = 0; i < nbytes; ++i) {
            storage[c.offset + i] = in.rest_size() != 0 ? in.rest()[i % in.rest_size()]
                                                        : static_cast<uint8_t>(i * 167 + 13);
        }
        data = storage.data() + c.offset;  // null for an empty message at offset 0
    }
    if (c.pointers == Pointers::NullData) {
        data = nullptr;
    }

    // A huge length with valid arguments reaches the reference library's
    // allocation (-3); the vector libraries would read that far, by contract.
    const int32_t want = expected_status(c);
    const size_t digest_bytes = want == 0 ? static_cast<size_t>(c.hashbitlen / 8) : 128;
    const uint8_t fill = static_cast<uint8_t>(0xA5 ^ size);
    std::vector<uint8_t> first;
    for (const Library &lib : g_libraries) {
        if (want == -3 && strcmp(lib.name, "ref") != 0) continue;
        std::vector<uint8_t> digest(digest_bytes, fill);
        uint8_t *out = c.pointers == Pointers::NullDigest ? nullptr : digest.data();
        const int32_t rc =
            to_negative_convention(lib.crypt_hash(c.hashbitlen, data, c.databitlen, out),
                                   lib.positive_codes);
        if (rc != want) disagree("status", lib.name, c, rc, want);
        if (want != 0) {
            for (uint8_t b : digest) {
                if (b != fill) disagree("digest written on failure", lib.name, c, rc, want);
            }
            continue;
        }
        if (first.empty()) {
            first = digest;
        } else if (digest != first) {
            disagree("digest", lib.name, c, rc, want);
        }
        if (lib.hash1024 != nullptr && c.hashbitlen == 1024) {
            std::vector<uint8_t> direct(128, fill);
            lib.hash1024(data, c.databitlen, direct.data());
            if (direct != first) disagree("quilo1024_hash digest", lib.name, c, 0, 0);
        }
    }
    if (size % 4 == 0) {
        check_hash_many(input, size, c.hashbitlen);
    }
    return 0;
}
