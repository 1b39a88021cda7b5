// A C++ program on libquilo through quilo_hasher.hpp: prints the Quilo-512
// digest of "abc", continued from a copy of the hasher, in lower-case hex.
#include <cstdio>

#include <quilo_hasher.hpp>

int main() {
    quilo::Hasher h(512);
    h.update("ab");
    quilo::Hasher copy = h;
    for (uint8_t b : copy.update("c").final()) {
        std::printf("%02x", b);
    }
    std::putchar('\n');
    return 0;
}
