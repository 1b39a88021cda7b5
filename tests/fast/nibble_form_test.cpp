// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Nibble expansion and packing: where each message byte lands in the nibble
// form, and that packing gives the bytes back.
#include <gtest/gtest.h>

#include <cstring>

#include "nibble_form.h"
#include "pattern.h"

namespace {

using quilo_test::Fill;

TEST(FastNibbleForm, ExpansionPlacesEachByteAtTwoNibbleBytesAndPackingUndoesIt) {
    for (const Fill fill : {Fill::Random, Fill::Zeros, Fill::Ones}) {
        SCOPED_TRACE(quilo_test::fill_name(fill));
        // One spare byte in front, so the load is unaligned.
        const std::vector<uint8_t> bytes = quilo_test::make_bytes(33, fill, 5);
        const uint8_t *in = bytes.data() + 1;

        ql::vec first, second;
        ql::expand32(in, ql::nibble_mask(), first, second);
        uint8_t nib[64];
        std::memcpy(nib, &first, 32);
        std::memcpy(nib + 32, &second, 32);
        for (int b = 0; b < 32; ++b) {
            EXPECT_EQ(nib[2 * b], in[b] >> 4) << "high nibble of byte " << b;
            EXPECT_EQ(nib[2 * b + 1], in[b] & 15) << "low nibble of byte " << b;
        }

        // The packed 16-byte runs land at odd offsets to show the stores are
        // unaligned and end exactly where they should.
        uint8_t out[2 + 32 + 2];
        std::memset(out, 0xA5, sizeof out);
        ql::pack16(first, out + 2);
        ql::pack16(second, out + 18);
        EXPECT_EQ(std::memcmp(out + 2, in, 32), 0);
        EXPECT_EQ(out[0], 0xA5);
        EXPECT_EQ(out[1], 0xA5);
        EXPECT_EQ(out[34], 0xA5);
        EXPECT_EQ(out[35], 0xA5);
    }
}

}  // namespace
