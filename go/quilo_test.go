// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

package quilo

import (
	"bufio"
	"bytes"
	"encoding/hex"
	"fmt"
	"hash"
	"math/rand"
	"os"
	"path/filepath"
	"strconv"
	"strings"
	"testing"
)

// The known-answer files of the C tests, from the package's folder.
const katDir = "../tests/kat"

type variant struct {
	bits  int
	new   func() hash.Hash
	sum   func([]byte) []byte
	block int
}

var variants = []variant{
	{512, New512, func(m []byte) []byte { s := Sum512(m); return s[:] }, BlockSize512},
	{768, New768, func(m []byte) []byte { s := Sum768(m); return s[:] }, BlockSize768},
	{1024, New1024, func(m []byte) []byte { s := Sum1024(m); return s[:] }, BlockSize1024},
}

type answer struct {
	bits   int
	msg    []byte
	digest []byte
}

// The whole-byte entries of a Len/Msg/MD file (the Go API takes bytes).
func readKAT(t *testing.T, bits int, path string) []answer {
	f, err := os.Open(path)
	if err != nil {
		t.Fatal(err)
	}
	defer f.Close()
	var out []answer
	var length int
	var msg []byte
	s := bufio.NewScanner(f)
	s.Buffer(nil, 1<<22)
	for s.Scan() {
		name, value, ok := strings.Cut(s.Text(), " = ")
		switch {
		case !ok:
		case name == "Len":
			length, _ = strconv.Atoi(value)
		case name == "Msg":
			msg, _ = hex.DecodeString(value)
		case name == "MD" && length%8 == 0:
			d, _ := hex.DecodeString(value)
			out = append(out, answer{bits, msg[:length/8], d})
		}
	}
	if err := s.Err(); err != nil {
		t.Fatal(err)
	}
	return out
}

// quilo_kat.txt: "bits length-in-bits message digest", "-" for no message.
func readIndependent(t *testing.T) []answer {
	data, err := os.ReadFile(filepath.Join(katDir, "quilo_kat.txt"))
	if err != nil {
		t.Fatal(err)
	}
	var out []answer
	for _, line := range strings.Split(string(data), "\n") {
		f := strings.Fields(line)
		if len(f) != 4 || strings.HasPrefix(f[0], "#") {
			continue
		}
		bits, _ := strconv.Atoi(f[0])
		length, _ := strconv.Atoi(f[1])
		if length%8 != 0 {
			continue
		}
		msg, _ := hex.DecodeString(strings.TrimPrefix(f[2], "-"))
		d, _ := hex.DecodeString(f[3])
		out = append(out, answer{bits, msg[:length/8], d})
	}
	return out
}

func variantOf(bits int) variant {
	for _, v := range variants {
		if v.bits == bits {
			return v
		}
	}
	panic(bits)
}

// Every whole-byte known answer through Sum, New and HashMany.
func TestKnownAnswers(t *testing.T) {
	answers := readIndependent(t)
	if len(answers) == 0 {
		t.Fatal("no answers in quilo_kat.txt")
	}
	for _, v := range variants {
		for _, kind := range []string{"Short", "Long"} {
			answers = append(answers, readKAT(t, v.bits, filepath.Join(katDir, fmt.Sprintf("%sMsgKAT_%d.txt", kind, v.bits)))...)
		}
	}
	perBits := map[int][][]byte{}
	wantMany := map[int][][]byte{}
	for _, a := range answers {
		v := variantOf(a.bits)
		if got := v.sum(a.msg); !bytes.Equal(got, a.digest) {
			t.Fatalf("Sum%d of %d bytes: %x, want %x", a.bits, len(a.msg), got, a.digest)
		}
		h := v.new()
		h.Write(a.msg)
		if got := h.Sum(nil); !bytes.Equal(got, a.digest) {
			t.Fatalf("New%d of %d bytes: %x, want %x", a.bits, len(a.msg), got, a.digest)
		}
		perBits[a.bits] = append(perBits[a.bits], a.msg)
		wantMany[a.bits] = append(wantMany[a.bits], a.digest)
	}
	for bits, msgs := range perBits {
		got := HashMany(bits, msgs)
		for i := range msgs {
			if !bytes.Equal(got[i], wantMany[bits][i]) {
				t.Fatalf("HashMany(%d) message %d (%d bytes): %x, want %x", bits, i, len(msgs[i]), got[i], wantMany[bits][i])
			}
		}
	}
	t.Logf("%d known answers", len(answers))
}

// Messages written in random pieces, with Sum (which must not disturb the
// hash) called between them, equal the one-call digest; Reset starts over.
func TestRandomSplits(t *testing.T) {
	rng := rand.New(rand.NewSource(1))
	for _, v := range variants {
		for round := 0; round < 200; round++ {
			msg := make([]byte, rng.Intn(5*v.block))
			rng.Read(msg)
			h := v.new()
			h.Write([]byte("junk before the reset"))
			h.Reset()
			for rest := msg; len(rest) > 0; {
				n := rng.Intn(len(rest) + 1)
				h.Write(rest[:n])
				h.Sum(nil)
				rest = rest[n:]
			}
			prefix := []byte("prefix")
			got := h.Sum(prefix)
			if !bytes.Equal(got[:len(prefix)], prefix) || !bytes.Equal(got[len(prefix):], v.sum(msg)) {
				t.Fatalf("%d bits, %d bytes: pieces give %x", v.bits, len(msg), got)
			}
		}
	}
}

func TestSizes(t *testing.T) {
	for _, v := range variants {
		h := v.new()
		if h.Size() != v.bits/8 || h.BlockSize() != v.block || len(v.sum(nil)) != v.bits/8 {
			t.Errorf("%d bits: Size %d, BlockSize %d", v.bits, h.Size(), h.BlockSize())
		}
	}
}

// Mixed lengths, more messages than one group of eight, empty and nil ones.
func TestHashManyMixedLengths(t *testing.T) {
	rng := rand.New(rand.NewSource(2))
	for _, v := range variants {
		msgs := make([][]byte, 21)
		for i := range msgs {
			if i%7 != 3 {
				msgs[i] = make([]byte, rng.Intn(4*v.block))
				rng.Read(msgs[i])
			}
		}
		msgs[5] = []byte{}
		got := HashMany(v.bits, msgs)
		if len(got) != len(msgs) {
			t.Fatalf("%d digests for %d messages", len(got), len(msgs))
		}
		for i, m := range msgs {
			if !bytes.Equal(got[i], v.sum(m)) || cap(got[i]) != v.bits/8 {
				t.Errorf("%d bits, message %d (%d bytes): %x", v.bits, i, len(m), got[i])
			}
		}
	}
	if got := HashMany(512, nil); len(got) != 0 {
		t.Errorf("no messages gave %d digests", len(got))
	}
	defer func() {
		if recover() == nil {
			t.Error("HashMany(256, ...) did not panic")
		}
	}()
	HashMany(256, [][]byte{{1}})
}
