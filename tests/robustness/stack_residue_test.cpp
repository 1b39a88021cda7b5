// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// What a hash leaves on the stack: after a call returns, the stack below the
// caller must hold neither the message's last bytes (the padded tail block)
// nor the final state in nibble form (the digest's bytes, one nibble a byte,
// in the plain order or the NEON engines' interleaved halves), which spill
// slots and stack copies of the state would keep.
//
// The probe reads the stack region the library's frames used, through a
// large uninitialised array in a function called right after the hash from
// the same caller. For libquilo, a lazy symbol binding comes first, as the
// caller's next call into a shared library may bring: it saves the vector
// registers to that stack, so what the engines leave in registers shows
// too. Only meaningful without sanitizers, which move frames.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "libquilo_host.h"
#include "libraries.h"

using namespace quilo_test;

namespace {

constexpr size_t kProbeBytes = 16384;

// Copies the stack below the caller's frame, as the last calls left it.
__attribute__((noinline)) void probe_stack(std::vector<uint8_t> &out) {
    volatile uint8_t stack[kProbeBytes];
    out.resize(kProbeBytes);
    for (size_t i = 0; i < kProbeBytes; ++i) {
        out[i] = stack[i];
    }
}

__attribute__((noinline)) void run_hash(const std::function<void()> &hash) { hash(); }

// lazy_binding.cpp, loaded afresh so that its call is bound again.
class LazyBinding {
public:
    LazyBinding() : handle_(dlopen(QUILO_LAZY_BINDING_PATH, RTLD_LAZY | RTLD_LOCAL)) {
        if (handle_ == nullptr) {
            ADD_FAILURE() << "dlopen " << QUILO_LAZY_BINDING_PATH << ": " << dlerror();
            abort();
        }
        call_ = reinterpret_cast<long (*)(void)>(dlsym(handle_, "quilo_test_lazy_call"));
    }
    ~LazyBinding() { dlclose(handle_); }
    LazyBinding(const LazyBinding &) = delete;
    LazyBinding &operator=(const LazyBinding &) = delete;

    void call() const { call_(); }

private:
    void *handle_;
    long (*call_)(void);
};

bool contains(const std::vector<uint8_t> &hay, const uint8_t *needle, size_t n) {
    return std::search(hay.begin(), hay.end(), needle, needle + n) != hay.end();
}

// A message whose last 32 bytes are distinctive, of a length that leaves a
// partial block for every rate, so that they pass through the tail buffer.
std::vector<uint8_t> secret_message() {
    std::vector<uint8_t> msg(1000);
    for (size_t i = 0; i < msg.size(); ++i) {
        msg[i] = static_cast<uint8_t>(0x5A ^ (i * 29 + 7));
    }
    return msg;
}

enum class Registers { Ignored, Saved };

// Runs `hash` (which writes `digest`), then, when asked, a lazy binding that
// saves the vector registers, then looks on the stack for the message's tail
// and for the first digest bytes in nibble form: 16 bytes in the plain
// order, and word 0 (8 bytes) as the NEON engines hold it, byte 2 i nibble
// i of the upper half and byte 2 i + 1 nibble i of the lower. Returns what
// it found, empty if nothing.
std::string residue(const std::function<void(std::vector<uint8_t> &)> &hash, size_t digest_bytes,
                        Registers registers = Registers::Ignored) {
    const std::vector<uint8_t> msg = secret_message();
    std::vector<uint8_t> digest(digest_bytes), stack;
    std::unique_ptr<LazyBinding> lazy;
    if (registers == Registers::Saved) {
        lazy = std::make_unique<LazyBinding>();  // loading takes stack too: before the hash
    }
    run_hash([&] { hash(digest); });
    if (lazy) {
        lazy->call();
    }
    probe_stack(stack);
    uint8_t nibbles[32], neon_word0[16];
    for (int i = 0; i < 16; ++i) {
        nibbles[2 * i] = digest[i] >> 4;
        nibbles[2 * i + 1] = digest[i] & 15;
    }
    for (int i = 0; i < 8; ++i) {
        neon_word0[2 * i] = nibbles[i];
        neon_word0[2 * i + 1] = nibbles[8 + i];
    }
    std::string found;
    if (contains(stack, msg.data() + msg.size() - 32, 32)) {
        found += " the message's tail";
    }
    if (contains(stack, nibbles, sizeof nibbles)) {
        found += " the final state";
    }
    if (contains(stack, neon_word0, sizeof neon_word0)) {
        found += " the final state (NEON form)";
    }
    return found;
}

// The check of registers sees what it looks for: bytes left in a vector
// register are on the stack after the lazy binding. (It fails where
// LD_BIND_NOW or a link with -z now binds everything at load.)
TEST(StackResidueProbe, ALazyBindingPutsTheVectorRegistersWhereTheProbeLooks) {
#if !defined(__x86_64__) && !defined(__aarch64__)
    GTEST_SKIP() << "known only for x86-64 and AArch64, which save the first vector registers when they bind";
#endif
    std::vector<uint8_t> bytes(16), stack;
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(0xC3 ^ (i * 53 + 11));
    }
    LazyBinding lazy;
#if defined(__x86_64__)
    __asm__ __volatile__("movdqu (%0), %%xmm0" : : "r"(bytes.data()) : "xmm0");
#elif defined(__aarch64__)
    __asm__ __volatile__("ld1 {v0.16b}, [%0]" : : "r"(bytes.data()) : "v0");
#endif
    lazy.call();
    probe_stack(stack);
    EXPECT_TRUE(contains(stack, bytes.data(), bytes.size()))
        << "no register contents on the stack after a lazy binding"
        << (getenv("LD_BIND_NOW") != nullptr ? " (LD_BIND_NOW is set: unset it)" : "");
}

class StackResidue : public ::testing::TestWithParam<int32_t> {};

TEST_P(StackResidue, VectorLibrariesLeaveNoMessageOrState) {
    const std::vector<uint8_t> msg = secret_message();
    for (const LibraryInfo &info : built_libraries()) {
        if (!info.vector_engine) {
            continue;
        }
        SCOPED_TRACE(info.name);
        LoadedLibrary lib(info);
        EXPECT_EQ(residue(
                      [&](std::vector<uint8_t> &digest) {
                          lib.crypt_hash()(GetParam(), msg.data(), 8 * msg.size(), digest.data());
                      },
                      GetParam() / 8),
                  "");
    }
}

TEST_P(StackResidue, LibquiloLeavesNoMessageOrStateOnAnyEngine) {
    const std::vector<uint8_t> msg = secret_message();
    for (const std::string &engine : libquilo_engines()) {
        if (!processor_runs(engine)) {
            continue;
        }
        SCOPED_TRACE(engine);
        Libquilo lib(engine);
        EXPECT_EQ(residue([&](std::vector<uint8_t> &digest) {
                      lib.hash(GetParam(), msg.data(), msg.size(), digest.data());
                  }, GetParam() / 8, Registers::Saved),
                  "")
            << "after quilo_hash";
        quilo_hasher h;
        EXPECT_EQ(residue([&](std::vector<uint8_t> &digest) {
                      lib.init(&h, GetParam());
                      lib.update(&h, msg.data(), msg.size());
                      lib.final(&h, digest.data());
                  }, GetParam() / 8, Registers::Saved),
                  "")
            << "after init, update and final";
        // Four messages, so that the engines with lanes run them.
        const void *data[4] = {msg.data(), msg.data(), msg.data(), msg.data()};
        const size_t lens[4] = {msg.size(), msg.size(), msg.size(), msg.size()};
        std::vector<uint8_t> digests(4 * GetParam() / 8);
        EXPECT_EQ(residue([&](std::vector<uint8_t> &digest) {
                      lib.hash_many(GetParam(), 4, data, lens, digests.data());
                      digest.assign(digests.end() - GetParam() / 8, digests.end());
                  }, GetParam() / 8, Registers::Saved),
                  "")
            << "after hash_many";
    }
}

// QUILO-HMAC's secrets are the key as K0 (the key itself, or its digest
// when longer than a block) and K0 xor each pad: none may stay behind, from
// the one call, from init, update and final, or from init alone, for a short
// key and a long one.
TEST_P(StackResidue, LibquiloHmacLeavesNoKeyOrPadsOnAnyEngine) {
    const std::vector<uint8_t> msg = secret_message();
    const size_t out = static_cast<size_t>(GetParam()) / 8;
    for (const std::string &engine : libquilo_engines()) {
        if (!processor_runs(engine)) {
            continue;
        }
        Libquilo lib(engine);
        for (const size_t key_len : {size_t{40}, size_t{300}}) {
            SCOPED_TRACE(engine + ", " + std::to_string(key_len) + "-byte key");
            std::vector<uint8_t> key(key_len), k0(key_len);
            for (size_t i = 0; i < key_len; ++i) {
                key[i] = static_cast<uint8_t>(0xC3 ^ (i * 53 + 11));
            }
            k0 = key;
            if (key_len > 64) {  // longer than the Quilo-1024 block at least
                k0.resize(out);
                lib.hash(GetParam(), key.data(), key.size(), k0.data());
            }
            std::vector<uint8_t> ipad(32), opad(32), mac(out);
            for (size_t i = 0; i < 32; ++i) {
                ipad[i] = static_cast<uint8_t>(k0[i] ^ 0x36);
                opad[i] = static_cast<uint8_t>(k0[i] ^ 0x5c);
            }
            const std::function<void()> calls[] = {
                [&] { lib.hmac(GetParam(), key.data(), key.size(), msg.data(), msg.size(), mac.data()); },
                [&] {
                    struct quilo_hmac ctx;
                    lib.hmac_init(&ctx, GetParam(), key.data(), key.size());
                    lib.hmac_update(&ctx, msg.data(), msg.size());
                    lib.hmac_final(&ctx, mac.data());
                },
                [&] {  // init alone, whose frames no later call overwrites
                    struct quilo_hmac ctx;
                    lib.hmac_init(&ctx, GetParam(), key.data(), key.size());
                    explicit_bzero(&ctx, sizeof ctx);
                }};
            for (const auto &call : calls) {
                std::vector<uint8_t> stack;
                run_hash(call);
                probe_stack(stack);
                EXPECT_FALSE(contains(stack, k0.data(), 32)) << "the key is left on the stack";
                EXPECT_FALSE(contains(stack, ipad.data(), 32)) << "K0 xor ipad is left on the stack";
                EXPECT_FALSE(contains(stack, opad.data(), 32)) << "K0 xor opad is left on the stack";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DigestLengths, StackResidue, ::testing::Values(512, 768, 1024));

}  // namespace
