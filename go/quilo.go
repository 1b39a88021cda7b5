// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Package quilo implements the Quilo-512, Quilo-768 and Quilo-1024 hash
// functions as hash.Hash, over libquilo (linked through cgo and pkg-config),
// so every digest comes from the same engines as libquilo's other users.
//
// BlockSize is the rate of each function, so crypto/hmac over New512,
// New768 or New1024 is QUILO-HMAC, the MAC of libquilo and of the OpenSSL
// provider:
//
//	mac := hmac.New(quilo.New512, key)
//	mac.Write(message)
//	tag := mac.Sum(nil)
//
// The hashers hold no C memory and need no Close: the state is a Go value
// (a copy of libquilo's fixed-size quilo_hasher, which holds no pointer),
// handed to C for the length of each call only.
package quilo

/*
#cgo pkg-config: quilo
#include <quilo_hasher.h>

// Digests come back by value, so no Go pointer is needed for the output and
// the caller's result need not move to the heap; one struct of the exact
// size for each length, since a cgo call copies all of it.
typedef struct { uint8_t b[64]; } quilo_go_d512;
typedef struct { uint8_t b[96]; } quilo_go_d768;
typedef struct { uint8_t b[128]; } quilo_go_d1024;
typedef struct { uint8_t b[QUILO_MAX_DIGEST_BYTES]; } quilo_go_digest;

static quilo_go_d512 quilo_go_hash512(const uint8_t *data, size_t len) {
	quilo_go_d512 d;
	quilo_hash(512, data, len, d.b);
	return d;
}

static quilo_go_d768 quilo_go_hash768(const uint8_t *data, size_t len) {
	quilo_go_d768 d;
	quilo_hash(768, data, len, d.b);
	return d;
}

static quilo_go_d1024 quilo_go_hash1024(const uint8_t *data, size_t len) {
	quilo_go_d1024 d;
	quilo_hash(1024, data, len, d.b);
	return d;
}

// The update with a typed message pointer: cgo checks the memory behind an
// unsafe.Pointer argument on every call, but not behind a byte pointer.
static int32_t quilo_go_update(quilo_hasher *h, const uint8_t *data, size_t len) {
	return quilo_hasher_update(h, data, len);
}

static quilo_go_digest quilo_go_final(quilo_hasher *h) {
	quilo_go_digest d;
	quilo_hasher_final(h, d.b);
	return d;
}

// Up to eight messages, each a pointer argument of its own: cgo lets C see
// Go memory passed as an argument, but not an array of Go pointers.
static int32_t quilo_go_many8(int32_t bits, size_t count, const uint8_t *p0, const uint8_t *p1,
                              const uint8_t *p2, const uint8_t *p3, const uint8_t *p4,
                              const uint8_t *p5, const uint8_t *p6, const uint8_t *p7,
                              const size_t *lens, uint8_t *digests) {
	const void *const data[8] = {p0, p1, p2, p3, p4, p5, p6, p7};
	return quilo_hash_many(bits, count, data, lens, digests);
}
*/
import "C"

import (
	"errors"
	"hash"
	"runtime"
	"strconv"
	"unsafe"
)

// Digest sizes and block sizes (rates), in bytes.
const (
	Size512       = 64
	Size768       = 96
	Size1024      = 128
	BlockSize512  = 192
	BlockSize768  = 128
	BlockSize1024 = 64
)

type digest struct {
	h    C.quilo_hasher
	bits int
}

// New512 returns a new hash.Hash computing Quilo-512. It also implements
// encoding.BinaryMarshaler and encoding.BinaryUnmarshaler.
func New512() hash.Hash { return newDigest(512) }

// New768 returns a new hash.Hash computing Quilo-768.
func New768() hash.Hash { return newDigest(768) }

// New1024 returns a new hash.Hash computing Quilo-1024.
func New1024() hash.Hash { return newDigest(1024) }

func newDigest(bits int) *digest {
	d := &digest{bits: bits}
	d.Reset()
	return d
}

// check turns a libquilo code into a panic: with the lengths fixed here and
// every state set by init or checked on the way in, a refusal is a bug.
func check(code C.int32_t) {
	if code != C.QUILO_OK {
		panic("quilo: libquilo refused a call with code " + strconv.Itoa(int(code)))
	}
}

func (d *digest) Reset()         { check(C.quilo_hasher_init(&d.h, C.int32_t(d.bits))) }
func (d *digest) Size() int      { return d.bits / 8 }
func (d *digest) BlockSize() int { return (2560 - 2*d.bits) / 8 }

func (d *digest) Write(p []byte) (int, error) {
	if len(p) > 0 {
		check(C.quilo_go_update(&d.h, bytesOf(p), C.size_t(len(p))))
	}
	return len(p), nil
}

// Sum appends the digest of the message so far; the hash goes on unchanged.
func (d *digest) Sum(b []byte) []byte {
	out := C.quilo_go_final(&d.h)
	return append(b, unsafe.Slice((*byte)(unsafe.Pointer(&out.b[0])), d.Size())...)
}

// bytesOf points C at a byte slice. A pointer to a type without pointers
// lets cgo skip its per-call check of the memory behind it, which an
// unsafe.Pointer argument costs (a large share of a 64-byte hash).
func bytesOf(data []byte) *C.uint8_t {
	if len(data) == 0 {
		return nil
	}
	return (*C.uint8_t)(unsafe.Pointer(&data[0]))
}

// Sum512 returns the Quilo-512 digest of data.
func Sum512(data []byte) [Size512]byte {
	d := C.quilo_go_hash512(bytesOf(data), C.size_t(len(data)))
	return *(*[Size512]byte)(unsafe.Pointer(&d.b[0]))
}

// Sum768 returns the Quilo-768 digest of data.
func Sum768(data []byte) [Size768]byte {
	d := C.quilo_go_hash768(bytesOf(data), C.size_t(len(data)))
	return *(*[Size768]byte)(unsafe.Pointer(&d.b[0]))
}

// Sum1024 returns the Quilo-1024 digest of data.
func Sum1024(data []byte) [Size1024]byte {
	d := C.quilo_go_hash1024(bytesOf(data), C.size_t(len(data)))
	return *(*[Size1024]byte)(unsafe.Pointer(&d.b[0]))
}

// HashMany returns the Quilo-bits digests (bits is 512, 768 or 1024) of
// the messages, in their order: the same as one Sum call each, in less
// time where libquilo's engine hashes several messages in lockstep (avx512:
// four). The digests share one backing array. HashMany panics if bits is
// another number.
func HashMany(bits int, messages [][]byte) [][]byte {
	if bits != 512 && bits != 768 && bits != 1024 {
		panic("quilo: HashMany takes 512, 768 or 1024 bits, not " + strconv.Itoa(bits))
	}
	size := bits / 8
	flat := make([]byte, len(messages)*size)
	digests := make([][]byte, len(messages))
	for i := range digests {
		digests[i] = flat[i*size : (i+1)*size : (i+1)*size]
	}
	for start := 0; start < len(messages); start += 8 {
		group := messages[start:]
		if len(group) > 8 {
			group = group[:8]
		}
		var p [8]*C.uint8_t
		var lens [8]C.size_t
		for i, m := range group {
			p[i] = bytesOf(m)
			lens[i] = C.size_t(len(m))
		}
		check(C.quilo_go_many8(C.int32_t(bits), C.size_t(len(group)), p[0], p[1], p[2], p[3], p[4],
			p[5], p[6], p[7], &lens[0], (*C.uint8_t)(unsafe.Pointer(&flat[start*size]))))
	}
	return digests
}

// The marshalled state: a magic and version, the processor family, then
// libquilo's hasher as it is. The hasher's state is in the form of the
// engine that started it, so a state is taken back only by a process of
// the same family (GOARCH) whose processor runs that engine; libquilo
// checks the rest (its magic, length, buffered bits and engine).
const (
	magic         = "qlo\x01"
	familyLen     = 8
	hasherLen     = int(unsafe.Sizeof(C.quilo_hasher{}))
	marshaledSize = len(magic) + familyLen + hasherLen
)

func family() []byte {
	f := make([]byte, familyLen)
	copy(f, runtime.GOARCH)
	return f
}

func (d *digest) MarshalBinary() ([]byte, error) {
	b := make([]byte, 0, marshaledSize)
	b = append(b, magic...)
	b = append(b, family()...)
	return append(b, unsafe.Slice((*byte)(unsafe.Pointer(&d.h)), hasherLen)...), nil
}

func (d *digest) UnmarshalBinary(b []byte) error {
	if len(b) < len(magic) || string(b[:len(magic)]) != magic {
		return errors.New("quilo: invalid hash state identifier")
	}
	if len(b) != marshaledSize {
		return errors.New("quilo: invalid hash state size")
	}
	if string(b[len(magic):len(magic)+familyLen]) != string(family()) {
		return errors.New("quilo: hash state from another processor family")
	}
	var h C.quilo_hasher
	copy(unsafe.Slice((*byte)(unsafe.Pointer(&h)), hasherLen), b[len(magic)+familyLen:])
	// An empty update makes libquilo check the hasher through and through;
	// bits that end inside a byte never come from this package.
	if int(h.hashbitlen_) != d.bits || h.block_bits_%8 != 0 ||
		C.quilo_hasher_update(&h, nil, 0) != C.QUILO_OK {
		return errors.New("quilo: invalid hash state, or one this processor's engines cannot continue")
	}
	d.h = h
	return nil
}
