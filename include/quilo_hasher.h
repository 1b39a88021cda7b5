// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

/*
 * libquilo: Quilo-512, Quilo-768 and Quilo-1024 for applications.
 *
 * Incremental hashing (init, any number of updates, final) and a one-call
 * hash, computed by the fastest engine this processor runs: chosen once, at
 * the first call, never at load. Every engine takes the same time for every
 * message of a given length: no branch and no memory address depends on the
 * message or on the state.
 *
 *     quilo_hasher h;
 *     uint8_t digest[64];
 *     quilo_hasher_init(&h, 512);
 *     quilo_hasher_update(&h, "ab", 2);
 *     quilo_hasher_update(&h, "c", 1);
 *     quilo_hasher_final(&h, digest);      // Quilo-512("abc")
 *
 * Every function returns QUILO_OK (0) or one of the negative QUILO_ERR_
 * codes below; on an error nothing is written, neither to the hasher nor to
 * the digest. The library allocates nothing, keeps no state but the engine
 * it chose, and is safe on any number of threads, each with its own hasher.
 */
#ifndef QUILO_HASHER_H
#define QUILO_HASHER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QUILO_BUILD_LIBRARY)
#define QUILO_HASHER_API __attribute__((visibility("default")))
#else
#define QUILO_HASHER_API
#endif

#define QUILO_OK 0
/* The hasher, the digest, or a message pointer of a non-empty update is NULL. */
#define QUILO_ERR_NULL (-1)
/* hashbitlen is not 512, 768 or 1024. */
#define QUILO_ERR_HASHBITLEN (-2)
/*
 * The hasher was never initialised with quilo_hasher_init, was damaged, or
 * was copied from a machine whose engine this one does not run.
 */
#define QUILO_ERR_STATE (-3)
/* An update adds bits after an update whose bits ended inside a byte. */
#define QUILO_ERR_PARTIAL_BYTE (-4)

/* The largest digest, in bytes (Quilo-1024). */
#define QUILO_MAX_DIGEST_BYTES 128

/*
 * The hashing state, owned by the caller: on the stack, from malloc, inside
 * a struct of the caller's, anywhere. Its fields are private to the library.
 * It is 896 bytes long, and its alignment is that of its widest members,
 * the uint32_t ones (4 bytes); the library itself assumes no alignment at
 * all, so even a hasher at an odd address of a byte buffer works. It holds
 * no pointer, so a plain copy (assignment or memcpy, to any address) is an
 * independent hasher that continues from the same point: hash a common
 * prefix once, then go on two ways.
 *
 * The hasher holds the message state, and up to one block of message bytes.
 * When the message was secret, clear the hasher once it is no longer
 * needed with a write the compiler cannot remove, for example
 * explicit_bzero(&h, sizeof h) from <string.h>. The library itself wipes
 * every copy it makes on its stack before returning.
 */
typedef struct quilo_hasher {
    uint8_t state_[640];     /* in the engine's own form */
    uint8_t block_[192];     /* message bytes of the block being filled */
    uint32_t magic_;         /* set by init; tells an initialised hasher */
    int32_t hashbitlen_;     /* 512, 768 or 1024 */
    uint32_t block_bits_;    /* message bits in block_, below the rate */
    uint8_t engine_;         /* the engine that owns state_ */
    uint8_t reserved_[51];
} quilo_hasher;

/* Starts a Quilo-`hashbitlen` hash of the empty message. */
QUILO_HASHER_API int32_t quilo_hasher_init(quilo_hasher *h, int32_t hashbitlen);

/* Appends `len` bytes. `data` may be NULL when len is 0. */
QUILO_HASHER_API int32_t quilo_hasher_update(quilo_hasher *h, const void *data, size_t len);

/*
 * Appends the first `bitlen` bits of `data`, each byte most significant bit
 * first (the bit order of CryptHash); bits of the last byte past the length
 * are ignored and bytes after it are never read. Once an update has ended
 * inside a byte, a later update that adds bits returns
 * QUILO_ERR_PARTIAL_BYTE and changes nothing; empty updates are still fine.
 */
QUILO_HASHER_API int32_t quilo_hasher_update_bits(quilo_hasher *h, const void *data,
                                                  uint64_t bitlen);

/*
 * Writes the hashbitlen / 8 digest bytes of the message so far. The hasher
 * is left as it was (final works on a copy), so it is not finished:
 * further updates continue the same message, and a later final gives the
 * digest of the longer message.
 */
QUILO_HASHER_API int32_t quilo_hasher_final(quilo_hasher *h, uint8_t *digest);

/* The digest of `len` bytes in one call (hashbitlen 512, 768 or 1024). */
QUILO_HASHER_API int32_t quilo_hash(int32_t hashbitlen, const void *data, size_t len,
                                    uint8_t *digest);

/*
 * Many messages at once: hashes the `count` messages data[i] of lens[i]
 * bytes (data[i] may be NULL when lens[i] is 0) and writes digest i, of
 * hashbitlen / 8 bytes, to digests + i * hashbitlen / 8: the same digests
 * as one quilo_hash call per message, in less time where the engine runs
 * several states in lockstep (avx512: up to four, about 0.6x the time per
 * byte for four or more messages). Messages may have any lengths, mixed;
 * with count 0 the arrays may be NULL and nothing is written. As with
 * memcpy, the digests must not overlap any message, nor the data and lens
 * arrays, and the arrays must not change during the call: otherwise the
 * result is undefined. (They are read once to check every entry before
 * anything is written; then each message's pointer and length are read
 * once more, when it starts, and kept.)
 *
 * QUILO_ERR_NULL: data, lens or digests NULL with count > 0, or a data[i]
 * NULL with lens[i] > 0; QUILO_ERR_HASHBITLEN: hashbitlen not 512, 768 or
 * 1024 (also with count 0). Nothing is written on an error.
 */
QUILO_HASHER_API int32_t quilo_hash_many(int32_t hashbitlen, size_t count, const void *const *data,
                                         const size_t *lens, uint8_t *digests);

/*
 * Appends data[i] (lens[i] bytes; NULL when lens[i] is 0) to hashers[i],
 * for each i below `count`: the streaming form of quilo_hash_many, and the
 * same as one quilo_hasher_update call per i, in order. Hashers of the same
 * engine and digest length advance in lockstep, the others one by one; a
 * hasher named more than once gets its pieces in index order. The hashers
 * must not overlap each other, any piece or the three arrays, and the
 * arrays must not change during the call.
 *
 * Every update is checked before any is made: QUILO_ERR_NULL (an array
 * NULL with count > 0, a hashers[i] NULL, or a data[i] NULL with lens[i] >
 * 0), QUILO_ERR_STATE, QUILO_ERR_PARTIAL_BYTE, as quilo_hasher_update
 * returns them, for the first update that fails; then no hasher changes.
 */
QUILO_HASHER_API int32_t quilo_hasher_update_many(quilo_hasher *const *hashers, size_t count,
                                                  const void *const *data, const size_t *lens);

/*
 * The name of the engine in use: "avx512", "avx2" or "portable" on x86-64,
 * "sve256", "neon", "neon-sha3" or "portable" on AArch64, "portable"
 * elsewhere. The
 * best one the processor and the operating system support is chosen at the
 * first call; QUILO_ENGINE=<name> in the environment asks for another (for
 * tests and comparisons), and is not followed where the processor lacks
 * that engine.
 */
QUILO_HASHER_API const char *quilo_engine(void);

/*
 * The version of the libquilo in use, as "MAJOR.MINOR.PATCH" (for example
 * "1.0.0"): the library loaded at run time, which may be newer than the
 * one a program was built against. The major version is the SONAME's
 * (libquilo.so.1); docs/releasing.md says what each part promises.
 */
QUILO_HASHER_API const char *quilo_version(void);

/*
 * QUILO-HMAC: HMAC (RFC 2104) over Quilo-`hashbitlen`, with the block B
 * equal to the digest's rate: 192 bytes for Quilo-512, 128 for Quilo-768,
 * 64 for Quilo-1024. A key longer than B is first hashed with the same
 * digest, and the first B bytes of that digest (all of it, for Quilo-512
 * and -768) are the key. The MAC is hashbitlen / 8 bytes long. The same
 * MAC as the OpenSSL provider's QUILO-HMAC.
 *
 *     struct quilo_hmac m;
 *     uint8_t mac[64];
 *     quilo_hmac_init(&m, 512, key, keylen);
 *     quilo_hmac_update(&m, "abc", 3);
 *     quilo_hmac_final(&m, mac);
 *
 * The context is a struct quilo_hmac, with no typedef, since the one-call
 * function has the name (as with struct stat and stat()). It is the
 * caller's, like the hasher: any address, a fixed size (1792 bytes), no
 * pointer inside, so a copy (assignment or memcpy) goes on independently
 * from the same point, and a context keyed once can be copied for each
 * message. It holds secret state derived from the key:
 * final wipes it; a context dropped before its final should be cleared
 * with explicit_bzero. The library wipes its own copies of the key.
 *
 * Errors as for the hasher, and a refused call changes nothing and writes
 * nothing: QUILO_ERR_NULL (the context or the MAC NULL, or the key or the
 * data NULL with a non-zero length), QUILO_ERR_HASHBITLEN, QUILO_ERR_STATE
 * (a context never initialised, already finished, or damaged).
 */
struct quilo_hmac {
    quilo_hasher inner_;     /* the message, after K0 xor ipad */
    quilo_hasher outer_;     /* K0 xor opad; the inner digest follows at the end */
};

/* Keys a context: `keylen` bytes of `key` (NULL when keylen is 0). */
QUILO_HASHER_API int32_t quilo_hmac_init(struct quilo_hmac *ctx, int32_t hashbitlen, const void *key,
                                         size_t keylen);

/* Appends `len` bytes of the message. `data` may be NULL when len is 0. */
QUILO_HASHER_API int32_t quilo_hmac_update(struct quilo_hmac *ctx, const void *data, size_t len);

/*
 * Writes the hashbitlen / 8 bytes of the MAC and wipes the context: it is
 * finished, and a later update or final returns QUILO_ERR_STATE until
 * quilo_hmac_init keys it again. (Copy a keyed context first to reuse it.)
 */
QUILO_HASHER_API int32_t quilo_hmac_final(struct quilo_hmac *ctx, void *mac);

/* The MAC of `len` bytes in one call. */
QUILO_HASHER_API int32_t quilo_hmac(int32_t hashbitlen, const void *key, size_t keylen,
                                    const void *data, size_t len, void *mac);

#ifdef __cplusplus
}
#endif

#endif /* QUILO_HASHER_H */
