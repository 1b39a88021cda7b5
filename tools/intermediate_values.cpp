// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// quilo_kat_gen --intermediate: the states of one-block messages, step by
// step, computed with the reference library's internal steps (linked in, not
// loaded) so that every state in the definition's word order is in view.
#include "intermediate_values.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "kat_output.h"
#include "quilo_ref_internal.h"

namespace {

using State = uint64_t[QUILO_STATE_WORDS];

const char kFormat[] =
    "# Format: one record per message, records separated by a blank line.\n"
    "#   Len = message length in bits; Msg = the message in upper-case hex (\"00\" when Len = 0).\n"
    "#   Block = the padded block (the message, a 1 bit, zeros, a final 1 bit, one\n"
    "#     rate long), upper-case hex, bits most significant first.\n"
    "#   \"State NAME\" is followed by 10 lines of 4 words: line j holds words\n"
    "#     4j .. 4j+3 (row j), each word 16 upper-case hex digits, most significant\n"
    "#     first, numbered 0 .. 39 as the definition numbers them. Block byte 8q+i\n"
    "#     is byte i (from the most significant) of word q.\n"
    "#   States, in order:\n"
    "#     Start                   the all-zero state;\n"
    "#     AfterBlock              after the block is XORed into words 0 .. rate/64-1;\n"
    "#     RoundR.SLayer, RoundR.LinearLayer, RoundR.WordMove, RoundR.RoundConstant\n"
    "#                             after each step of rounds 0 and 1;\n"
    "#     RoundR                  after each of the 40 rounds R = 0 .. 39 (Round0 and\n"
    "#                             Round1 repeat the state after their round constant);\n"
    "#     SqueezeK.Before, SqueezeK.After\n"
    "#                             around squeeze K = 1, 2, ..: squeeze 1 reads the\n"
    "#                             state the block's permutation left, so its states\n"
    "#                             are equal; each later squeeze runs the 40-round\n"
    "#                             permutation first, then reads.\n"
    "#   SqueezeK.Out = the bytes squeeze K reads: the first words of its After\n"
    "#     state, most significant byte first, up to the rate or the digest's end.\n"
    "#   MD = the digest, the squeezes' bytes in order.\n";

void put_state(FILE *out, const char *name, const State s) {
    fprintf(out, "State %s\n", name);
    for (int j = 0; j < 10; ++j) {
        for (int t = 0; t < 4; ++t) {
            fprintf(out, "%016llX%c", static_cast<unsigned long long>(s[4 * j + t]), t == 3 ? '\n' : ' ');
        }
    }
}

// One message of at most one block less two bits: the padded block and
// every state from the start to the digest.
void write_record(FILE *out, int hashbitlen, const uint8_t *msg, size_t len) {
    // The rate is 2560 minus twice the digest length, in bits. That gives 192 bytes for 512, 128
    // for 768 and 64 for 1024, and every record's block is exactly this long.
    const size_t rate_bytes = (2560 - 2 * static_cast<size_t>(hashbitlen)) / 8;
    std::vector<uint8_t> block(rate_bytes, 0);
    // The block must hold the message and at least one more byte, since the 1 bit goes at
    // block[len]; len of rate_bytes or more would write past the vector. The memcpy is skipped for
    // the empty message, so a null msg with len 0 never reaches it.
    if (len != 0) {
        memcpy(block.data(), msg, len);
    }
    // The first padding bit is the top bit of the byte after the message; for "abc" that is
    // block[3] = 0x80.
    block[len] |= 0x80;
    // The last padding bit is the low bit of the final byte. When len is rate_bytes - 1 both bits
    // fall in one byte, which becomes 0x81.
    block[rate_bytes - 1] |= 0x01;

    fprintf(out, "\nLen = %zu\nMsg = ", 8 * len);
    if (len == 0) {
        fputs("00", out);
    } else {
        put_hex(out, msg, len);
    }
    fputs("\nBlock = ", out);
    put_hex(out, block.data(), block.size());
    fputs("\n", out);

    State s = {0};
    put_state(out, "Start", s);
    for (size_t i = 0; i < rate_bytes; ++i) {
        // Byte i lands in word i/8, shifted so byte 0 of each word is its most significant. For
        // example, i = 9 goes into word 1 at shift 48. Only words 0 .. rate_bytes/8 - 1 change (0
        // .. 23 for Quilo-512).
        s[i / 8] ^= static_cast<uint64_t>(block[i]) << (56 - 8 * (i % 8));
    }
    put_state(out, "AfterBlock", s);

    // Large enough for the longest name here, "Round39.RoundConstant", and for any squeeze name.
    char name[48];
    for (int r = 0; r < 40; ++r) {
        // Rounds 0 and 1 are done step by step so each step's state can be printed; the RoundR
        // state printed after them equals the RoundConstant state. Rounds 2 .. 39 are done whole
        // by quilo_round, so only their end states appear.
        if (r < 2) {
            s_layer(s);
            snprintf(name, sizeof name, "Round%d.SLayer", r);
            put_state(out, name, s);
            apply_L(s);
            snprintf(name, sizeof name, "Round%d.LinearLayer", r);
            put_state(out, name, s);
            word_move(s);
            snprintf(name, sizeof name, "Round%d.WordMove", r);
            put_state(out, name, s);
            add_round_constant(s, r);
            snprintf(name, sizeof name, "Round%d.RoundConstant", r);
            put_state(out, name, s);
        } else {
            quilo_round(s, r);
        }
        snprintf(name, sizeof name, "Round%d", r);
        put_state(out, name, s);
    }

    std::vector<uint8_t> digest;
    const size_t digest_bytes = static_cast<size_t>(hashbitlen) / 8;
    // Squeezes until the digest is complete. Quilo-512 (64 of 192 bytes) and Quilo-768 (96 of 128)
    // need one squeeze; Quilo-1024 (128 bytes, rate 64) needs two.
    for (int k = 1; digest.size() < digest_bytes; ++k) {
        snprintf(name, sizeof name, "Squeeze%d.Before", k);
        put_state(out, name, s);
        // Squeeze 1 reads the state the 40 rounds left, so its Before and After states match; each
        // later squeeze first runs the permutation.
        if (k > 1) {
            quilo_p40(s);
        }
        snprintf(name, sizeof name, "Squeeze%d.After", k);
        put_state(out, name, s);
        // Takes the smaller of the bytes still missing and the rate. For Quilo-1024 that is 64
        // bytes on each of the two squeezes.
        const size_t take = digest_bytes - digest.size() < rate_bytes ? digest_bytes - digest.size() : rate_bytes;
        std::vector<uint8_t> bytes(take);
        for (size_t i = 0; i < take; ++i) {
            // This is the inverse of the absorb above: byte i comes from word i/8, most
            // significant byte first.
            bytes[i] = static_cast<uint8_t>(s[i / 8] >> (56 - 8 * (i % 8)));
        }
        fprintf(out, "Squeeze%d.Out = ", k);
        put_hex(out, bytes.data(), bytes.size());
        fputs("\n", out);
        digest.insert(digest.end(), bytes.begin(), bytes.end());
    }
    fputs("MD = ", out);
    put_hex(out, digest.data(), digest.size());
    fputs("\n", out);
}

}  // namespace

bool write_intermediate_values(const std::string &dir) {
    // Holds the three letters with no terminating NUL, so sizeof gives the message length 3.
    static const uint8_t kAbc[3] = {'a', 'b', 'c'};
    bool ok = true;
    for (const int hashbitlen : {512, 768, 1024}) {
        const std::string name = "IntermediateValues_" + std::to_string(hashbitlen) + ".txt";
        // open_kat_file has already reported a failure. The other digest lengths are still
        // written, and the result records the failure.
        FILE *out = open_kat_file(dir, name, hashbitlen);
        if (out == nullptr) {
            ok = false;
            continue;
        }
        fputs("# Generated by quilo_kat_gen --intermediate from the reference library's steps.\n"
              "# Messages: the empty message and \"abc\" (616263), each padded into one block.\n",
              out);
        fputs(kFormat, out);
        // The null pointer is never read: with len 0, write_record skips both the memcpy and the
        // hex of the message.
        write_record(out, hashbitlen, nullptr, 0);
        write_record(out, hashbitlen, kAbc, sizeof kAbc);
        // fclose runs before ok is tested, so every opened file is closed. A failed final flush
        // also makes the result false.
        ok = fclose(out) == 0 && ok;
    }
    return ok;
}
