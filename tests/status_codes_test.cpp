// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// CryptHash's argument checks, in every library: the pointer checks come
// before the length check, and a failing call writes no digest byte.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "libraries.h"

using namespace quilo_test;

namespace {

// Which result a case demands: 0 with the reference library's digest, or the library's own
// null-pointer or length error code, taken from its LibraryInfo, since libraries may use different
// numbers.
enum class Expect { Ok, NullCode, LengthCode };

struct StatusCase {
    const char *what;
    int32_t hashbitlen;
    bool data_null;
    uint64_t databitlen;
    bool digest_null;
    Expect expect;
};

// Rows with both a null pointer and a bad length (640, 256) expect the null code, which pins the
// pointer checks before the length check; null data is accepted only with 0 bits at a valid
// length, so 384 with null data and 0 bits still gets the length code.
const StatusCase kCases[] = {
    {"null digest", 512, false, 8, true, Expect::NullCode},
    {"null digest before a bad length", 640, true, 8, true, Expect::NullCode},
    {"null data with 1 bit", 768, true, 1, false, Expect::NullCode},
    {"null data before a bad length", 256, true, 8, false, Expect::NullCode},
    {"null data, empty message, 512", 512, true, 0, false, Expect::Ok},
    {"null data, empty message, 768", 768, true, 0, false, Expect::Ok},
    {"null data, empty message, 1024", 1024, true, 0, false, Expect::Ok},
    {"length 0", 0, false, 8, false, Expect::LengthCode},
    {"length 256", 256, false, 8, false, Expect::LengthCode},
    {"length 511", 511, false, 8, false, Expect::LengthCode},
    {"length 513", 513, false, 8, false, Expect::LengthCode},
    {"length 640", 640, false, 8, false, Expect::LengthCode},
    {"length 767", 767, false, 8, false, Expect::LengthCode},
    {"length 769", 769, false, 8, false, Expect::LengthCode},
    {"length 1023", 1023, false, 8, false, Expect::LengthCode},
    {"length 1280", 1280, false, 8, false, Expect::LengthCode},
    {"length 2048", 2048, false, 8, false, Expect::LengthCode},
    {"length -512", -512, false, 8, false, Expect::LengthCode},
    {"length INT32_MIN", INT32_MIN, false, 8, false, Expect::LengthCode},
    {"length INT32_MAX", INT32_MAX, false, 8, false, Expect::LengthCode},
    {"bad length with an empty message", 384, true, 0, false, Expect::LengthCode},
};

class StatusCodes : public ::testing::TestWithParam<LibraryInfo> {};

TEST_P(StatusCodes, TableOfArguments) {
    LoadedLibrary lib(GetParam());
    LoadedLibrary ref(library_named("ref"));
    const uint8_t message[1] = {0x5A};
    for (const StatusCase &c : kCases) {
        SCOPED_TRACE(c.what);
        // 256 bytes of 0xA5 is more than the largest digest (128 bytes at 1024 bits), so any byte
        // written, even past the digest, shows as a change.
        std::vector<uint8_t> digest(256, 0xA5);
        const uint8_t *data = c.data_null ? nullptr : message;
        uint8_t *out = c.digest_null ? nullptr : digest.data();
        const int32_t rc = lib.crypt_hash()(c.hashbitlen, data, c.databitlen, out);
        switch (c.expect) {
        case Expect::NullCode:
            EXPECT_EQ(rc, GetParam().null_code);
            break;
        case Expect::LengthCode:
            EXPECT_EQ(rc, GetParam().length_code);
            break;
        case Expect::Ok: {
            EXPECT_EQ(rc, 0);
            std::vector<uint8_t> want(256, 0xA5);
            // The reference output gets the same 0xA5 fill, so comparing all 256 bytes checks both
            // the digest and that nothing beyond hashbitlen / 8 bytes was written.
            ASSERT_EQ(ref.crypt_hash()(c.hashbitlen, data, c.databitlen, want.data()), 0);
            EXPECT_EQ(digest, want);  // same bytes, and the same bytes left alone
            // Skips the failure check below, which would reject the digest an Ok case must write.
            continue;
        }
        }
        EXPECT_EQ(digest, std::vector<uint8_t>(256, 0xA5)) << "digest written on failure";
    }
}

// Names each instance after its library, so a failure names the library that gave the wrong code.
INSTANTIATE_TEST_SUITE_P(AllLibraries, StatusCodes, ::testing::ValuesIn(built_libraries()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
