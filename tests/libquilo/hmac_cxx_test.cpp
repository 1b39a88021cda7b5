// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// quilo::Hmac and quilo::hmac from quilo_hasher.hpp, linked to libquilo,
// against HMAC from its definition over quilo_hash.
#include <gtest/gtest.h>

#include <string>

#include "quilo_hasher.hpp"
#include "reference_hmac.h"

namespace {

using quilo_test::Bytes;

// Checks the C++ wrapper (quilo::Hmac and quilo::hmac) against reference_hmac for 512, 768 and
// 1024 bits, and checks that each refusal arrives as a quilo::Error carrying the C library's code.
// bytes only turns a string into the byte vector the reference takes.
Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

TEST(HmacCxx, StreamedCopiedAndOneCallGiveTheDefinedMac) {
    const std::string key(300, 'k'), head(150, 'h'), tail = "tail";
    for (const int32_t bits : {512, 768, 1024}) {
        quilo::Hmac keyed(bits, key);
        // The copy is taken before head is fed, so it MACs only tail while keyed goes on to MAC
        // head + tail.
        quilo::Hmac copy = keyed;
        keyed.update(head);
        EXPECT_EQ(copy.update(tail).final(), quilo_test::reference_hmac(bits, bytes(key), bytes(tail)));
        EXPECT_EQ(keyed.update(tail).final(), quilo_test::reference_hmac(bits, bytes(key), bytes(head + tail)));
        EXPECT_EQ(quilo::hmac(bits, key, tail), quilo_test::reference_hmac(bits, bytes(key), bytes(tail)));
    }
}

TEST(HmacCxx, ErrorsThrowTheirCodes) {
    auto code_of = [](auto call) {
        try {
            call();
        } catch (const quilo::Error &e) {
            return e.code();
        }
        // A call that throws nothing yields QUILO_OK, so a call that wrongly succeeds fails the
        // comparison rather than the whole test.
        return QUILO_OK;
    };
    EXPECT_EQ(code_of([] { quilo::Hmac(256, "key"); }), QUILO_ERR_HASHBITLEN);
    EXPECT_EQ(code_of([] { quilo::hmac(0, "key", "abc"); }), QUILO_ERR_HASHBITLEN);
    EXPECT_EQ(code_of([] { quilo::Hmac(512, nullptr, 1); }), QUILO_ERR_NULL);
    quilo::Hmac finished(512, "key");
    // Final ends the context, so the update and final after it must each throw QUILO_ERR_STATE.
    finished.final();
    EXPECT_EQ(code_of([&] { finished.update("more"); }), QUILO_ERR_STATE);
    EXPECT_EQ(code_of([&] { finished.final(); }), QUILO_ERR_STATE);
}

}  // namespace
