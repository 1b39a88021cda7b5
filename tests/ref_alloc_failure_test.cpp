// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The reference library's one allocation failing: -3, and the digest left
// as it was. calloc is interposed for the library loaded into this process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "libraries.h"

extern "C" void *__libc_calloc(size_t, size_t);

namespace {
bool g_fail_calloc = false;
}

extern "C" void *calloc(size_t n, size_t size) {
    return g_fail_calloc ? nullptr : __libc_calloc(n, size);
}

namespace {

TEST(RefAllocation, CallocFailureReturnsMinusThree) {
    quilo_test::LoadedLibrary ref(quilo_test::library_named("ref"));
    const uint8_t msg[4] = {1, 2, 3, 4};
    for (const quilo_test::Variant &v : quilo_test::kVariants) {
        std::vector<uint8_t> digest(v.hashbitlen / 8, 0xA5);
        g_fail_calloc = true;
        const int32_t rc = ref.crypt_hash()(v.hashbitlen, msg, 32, digest.data());
        g_fail_calloc = false;
        EXPECT_EQ(rc, -3);
        EXPECT_EQ(digest, std::vector<uint8_t>(v.hashbitlen / 8, 0xA5));
        EXPECT_EQ(ref.crypt_hash()(v.hashbitlen, msg, 32, digest.data()), 0);
    }
}

}  // namespace
