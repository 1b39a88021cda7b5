// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// libquilo for C++17: quilo::Hasher wraps quilo_hasher, and its final
// returns the digest bytes; quilo::Hmac wraps struct quilo_hmac. Header
// only; link libquilo.
//
//     quilo::Hasher h(512);
//     h.update(part1).update(part2);
//     std::vector<uint8_t> digest = h.final();
//
//     std::vector<uint8_t> mac = quilo::Hmac(512, key).update(message).final();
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

    // Appends pieces[i] to *hashers[i] for each i, in lockstep where the
    // engine can (quilo_hasher_update_many); a hasher may be named twice.
    static void update_many(const std::vector<Hasher *> &hashers, const std::vector<std::string_view> &pieces) {
        if (hashers.size() != pieces.size()) {
            throw std::invalid_argument("quilo::Hasher::update_many: one piece per hasher");
        }
        std::vector<quilo_hasher *> raw(hashers.size());
        std::vector<const void *> data(pieces.size());
        std::vector<size_t> lens(pieces.size());
        for (size_t i = 0; i < hashers.size(); ++i) {
            raw[i] = hashers[i] == nullptr ? nullptr : &hashers[i]->h_;
            data[i] = pieces[i].data();
            lens[i] = pieces[i].size();
        }
        check(quilo_hasher_update_many(raw.data(), raw.size(), data.data(), lens.data()));
    }

private:
    static void check(int32_t code) {
        if (code != QUILO_OK) {
            throw Error(code);
        }
    }
    quilo_hasher h_;
};

// QUILO-HMAC over Quilo-`hashbitlen` (quilo_hmac_init and the rest). A
// copy goes on independently: key once, copy for each message.
class Hmac {
public:
    Hmac(int32_t hashbitlen, const void *key, size_t keylen) : bits_(hashbitlen) {
        check(quilo_hmac_init(&m_, hashbitlen, key, keylen));
    }
    Hmac(int32_t hashbitlen, std::string_view key) : Hmac(hashbitlen, key.data(), key.size()) {}
    Hmac(int32_t hashbitlen, const std::vector<uint8_t> &key) : Hmac(hashbitlen, key.data(), key.size()) {}

    Hmac(const Hmac &) = default;
    Hmac &operator=(const Hmac &) = default;

    // The context is derived from the key: clear it on the way out.
    ~Hmac() { explicit_bzero(&m_, sizeof m_); }

    Hmac &update(const void *data, size_t len) {
        check(quilo_hmac_update(&m_, data, len));
        return *this;
    }
    Hmac &update(std::string_view bytes) { return update(bytes.data(), bytes.size()); }
    Hmac &update(const std::vector<uint8_t> &bytes) { return update(bytes.data(), bytes.size()); }

    // The MAC (hashbitlen / 8 bytes). It ends the context: a later update
    // or final throws quilo::Error with QUILO_ERR_STATE.
    std::vector<uint8_t> final() {
        std::vector<uint8_t> mac(static_cast<size_t>(bits_) / 8);
        check(quilo_hmac_final(&m_, mac.data()));
        return mac;
    }

    int32_t hashbitlen() const noexcept { return bits_; }

private:
    static void check(int32_t code) {
        if (code != QUILO_OK) {
            throw Error(code);
        }
    }
    struct quilo_hmac m_;
    int32_t bits_;
};

// The digest of `bytes` in one call.
inline std::vector<uint8_t> hash(int32_t hashbitlen, std::string_view bytes) {
    return Hasher(hashbitlen).update(bytes).final();
}

// The digests of many messages, in their order, computed in lockstep where
// the engine can (quilo_hash_many).
inline std::vector<std::vector<uint8_t>> hash_many(int32_t hashbitlen,
                                                   const std::vector<std::string_view> &messages) {
    if (hashbitlen != 512 && hashbitlen != 768 && hashbitlen != 1024) {
        throw Error(QUILO_ERR_HASHBITLEN);  // before sizing anything by it
    }
    std::vector<const void *> data(messages.size());
    std::vector<size_t> lens(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        data[i] = messages[i].data();
        lens[i] = messages[i].size();
    }
    const size_t out = static_cast<size_t>(hashbitlen) / 8;
    std::vector<uint8_t> digests(messages.size() * out);
    const int32_t code = quilo_hash_many(hashbitlen, messages.size(), data.data(), lens.data(), digests.data());
    if (code != QUILO_OK) {
        throw Error(code);
    }
    std::vector<std::vector<uint8_t>> result;
    for (size_t i = 0; i < messages.size(); ++i) {
        result.emplace_back(digests.begin() + i * out, digests.begin() + (i + 1) * out);
    }
    return result;
}

// The QUILO-HMAC of `message` under `key` in one call.
inline std::vector<uint8_t> hmac(int32_t hashbitlen, std::string_view key, std::string_view message) {
    if (hashbitlen != 512 && hashbitlen != 768 && hashbitlen != 1024) {
        throw Error(QUILO_ERR_HASHBITLEN);  // before sizing anything by it
    }
    std::vector<uint8_t> mac(static_cast<size_t>(hashbitlen) / 8);
    const int32_t code = quilo_hmac(hashbitlen, key.data(), key.size(), message.data(), message.size(), mac.data());
    if (code != QUILO_OK) {
        throw Error(code);
    }
    return mac;
}

// The engine in use: "avx512", "avx2" or "portable".
inline const char *engine() noexcept { return quilo_engine(); }

}  // namespace quilo

#endif  // QUILO_HASHER_HPP
