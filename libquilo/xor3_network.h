// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The linear layer in three-input XORs, for the engines whose instruction
// set has one (vpternlog on AVX-512, EOR3 on AArch64 with SHA3). Every new
// row is the XOR of five or six old rows; eight shared sums (sABC is rows
// A ^ B ^ C) and one more three-input XOR per row give all ten in 18
// operations, two deep. `row0` makes new row 0 from s26 and s078, so that
// an engine can add its round constant there for free.
#ifndef QUILO_LIBQUILO_XOR3_NETWORK_H
#define QUILO_LIBQUILO_XOR3_NETWORK_H

namespace quilo {

template <typename Word, typename Xor2, typename Xor3, typename Row0>
inline __attribute__((always_inline)) void linear_layer_xor3(const Word r[10], Word out[10], Xor2 xor2, Xor3 xor3,
                                                             Row0 row0) {
    const Word s26 = xor2(r[2], r[6]);
    const Word s45 = xor2(r[4], r[5]);
    const Word s48 = xor2(r[4], r[8]);
    const Word s069 = xor3(r[0], r[6], r[9]);
    const Word s078 = xor3(r[0], r[7], r[8]);
    const Word s157 = xor3(r[1], r[5], r[7]);
    const Word s378 = xor3(r[3], r[7], r[8]);
    const Word s489 = xor3(r[4], r[8], r[9]);
    out[0] = row0(s26, s078);         // 0 2 6 7 8
    out[1] = xor3(r[2], r[5], s489);  // 2 4 5 8 9
    out[2] = xor3(r[3], r[5], s069);  // 0 3 5 6 9
    out[3] = xor3(r[4], r[6], s157);  // 1 4 5 6 7
    out[4] = xor3(r[1], r[9], s378);  // 1 3 7 8 9
    out[5] = xor3(s26, s069, s157);   // 0 1 2 5 7 9
    out[6] = xor3(r[0], s45, s378);   // 0 3 4 5 7 8
    out[7] = xor3(s26, s489, s378);   // 2 3 4 6 7 9
    out[8] = xor3(s26, s157, s378);   // 1 2 3 5 6 8
    out[9] = xor3(r[1], s48, s069);   // 0 1 4 6 8 9
}

}  // namespace quilo

#endif  // QUILO_LIBQUILO_XOR3_NETWORK_H
