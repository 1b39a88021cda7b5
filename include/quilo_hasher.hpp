// libquilo for C++17: quilo::Hasher wraps quilo_hasher, and its final
// returns the digest bytes. Header only; link libquilo.
//
//     quilo::Hasher h(512);
//     h.update(part1).update(part2);
//     std::vector<uint8_t> digest = h.final();
#ifndef QUILO_HASHER_HPP
#define QUILO_HASHER_HPP

#include <string.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quilo_hasher.h"

namespace quilo {

// Thrown for the library's error codes; code() is the QUILO_ERR_ value.
class Error : public std::runtime_error {
public:
    explicit Error(int32_t code)
        : std::runtime_error("libquilo error " + std::to_string(code)), code_(code) {}
    int32_t code() const noexcept { return code_; }

private:
    int32_t code_;
};

class Hasher {
public:
    // hashbitlen: 512, 768 or 1024.
    explicit Hasher(int32_t hashbitlen = 512) { check(quilo_hasher_init(&h_, hashbitlen)); }

    // A copy continues independently from the same point.
    Hasher(const Hasher &) = default;
    Hasher &operator=(const Hasher &) = default;

    // The state may hold secret message bytes: clear it on the way out.
    ~Hasher() { explicit_bzero(&h_, sizeof h_); }

    Hasher &update(const void *data, size_t len) {
        check(quilo_hasher_update(&h_, data, len));
        return *this;
    }
    Hasher &update(std::string_view bytes) { return update(bytes.data(), bytes.size()); }
    Hasher &update(const std::vector<uint8_t> &bytes) { return update(bytes.data(), bytes.size()); }

    // A bit string: the first `bitlen` bits, each byte most significant bit
    // first. Nothing may follow bits that end inside a byte.
    Hasher &update_bits(const void *data, uint64_t bitlen) {
        check(quilo_hasher_update_bits(&h_, data, bitlen));
        return *this;
    }

    // The digest of the message so far; the hasher may go on.
    std::vector<uint8_t> final() {
        std::vector<uint8_t> digest(static_cast<size_t>(h_.hashbitlen_) / 8);
        check(quilo_hasher_final(&h_, digest.data()));
        return digest;
    }

    int32_t hashbitlen() const noexcept { return h_.hashbitlen_; }

private:
    static void check(int32_t code) {
        if (code != QUILO_OK) {
            throw Error(code);
        }
    }
    quilo_hasher h_;
};

// The digest of `bytes` in one call.
inline std::vector<uint8_t> hash(int32_t hashbitlen, std::string_view bytes) {
    return Hasher(hashbitlen).update(bytes).final();
}

// The engine in use: "avx512", "avx2" or "portable".
inline const char *engine() noexcept { return quilo_engine(); }

}  // namespace quilo

#endif  // QUILO_HASHER_HPP
