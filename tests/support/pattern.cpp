// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

#include "pattern.h"

namespace quilo_test {

namespace {

// Advances the state in place with the 13, 7, 17 shift triple and returns it; a state of zero
// would stay zero for good.
uint64_t xorshift(uint64_t &s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

}  // namespace

std::vector<uint8_t> make_bytes(size_t n, Fill fill, uint64_t seed) {
    std::vector<uint8_t> out(n, fill == Fill::Ones ? 0xFF : 0x00);
    if (fill == Fill::Random) {
        // Adding 1 after the multiply means seed 0 still starts from state 1.
        uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
        for (uint8_t &b : out) {
            // Each byte is bits 24 to 31 of the next state.
            b = static_cast<uint8_t>(xorshift(s) >> 24);
        }
    }
    return out;
}

void add_junk_after(std::vector<uint8_t> &buf, uint64_t databitlen, uint64_t seed) {
    uint64_t s = seed * 0xD1B54A32D192ED03ull + 7;
    const size_t used = static_cast<size_t>(databitlen / 8);
    if (databitlen % 8 != 0 && used < buf.size()) {
        // With databitlen 13, used is 1 and 0xFF00 >> 5 is 0x7F8, so keep is 0xF8: the five
        // leading message bits survive, the low three take junk, and the final |1 keeps that junk
        // non-zero.
        const uint8_t keep = static_cast<uint8_t>(0xFF00u >> (databitlen % 8));
        buf[used] = static_cast<uint8_t>((buf[used] & keep) | (xorshift(s) & ~keep) | 1);
    }
    // Starts at the first byte holding no message bit; |1 keeps each junk byte non-zero.
    for (size_t i = (databitlen + 7) / 8; i < buf.size(); ++i) {
        buf[i] = static_cast<uint8_t>(xorshift(s) | 1);
    }
}

const char *fill_name(Fill fill) {
    switch (fill) {
    case Fill::Random: return "random";
    case Fill::Zeros: return "zeros";
    case Fill::Ones: return "ones";
    }
    return "?";
}

}  // namespace quilo_test
