// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A C++ program on libquilo through quilo_hasher.hpp: prints the Quilo-512
// digest of "abc", continued from a copy of the hasher, in lower-case hex;
// fails if the many-message forms give other bytes, or the two forms of
// QUILO-HMAC differ.
#include <cstdio>

#include <quilo_hasher.hpp>

int main() {
    quilo::Hasher h(512);
    h.update("ab");
    quilo::Hasher copy = h;
    const std::vector<uint8_t> digest = copy.update("c").final();
    quilo::Hasher a(512), b(512);
    quilo::Hasher::update_many({&a, &b, &a}, {"a", "abc", "bc"});
    if (quilo::hash_many(512, {"", "abc"})[1] != digest || a.final() != digest || b.final() != digest) {
        return 1;
    }
    if (quilo::Hmac(512, "key").update("ab").update("c").final() != quilo::hmac(512, "key", "abc")) {
        return 1;
    }
    for (uint8_t byte : digest) {
        std::printf("%02x", byte);
    }
    std::putchar('\n');
    return 0;
}
