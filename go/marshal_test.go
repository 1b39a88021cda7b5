// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

package quilo

import (
	"bytes"
	"encoding"
	"math/rand"
	"testing"
	"unsafe"
)

// At every split of a message over three blocks: marshal there, go on in a
// fresh hash restored from it, and get the one-call digest; the original
// goes on too, untouched by the marshalling.
func TestMarshalAtEverySplit(t *testing.T) {
	rng := rand.New(rand.NewSource(3))
	for _, v := range variants {
		msg := make([]byte, 3*v.block+5)
		rng.Read(msg)
		want := v.sum(msg)
		for split := 0; split <= len(msg); split++ {
			h := v.new()
			h.Write(msg[:split])
			state, err := h.(encoding.BinaryMarshaler).MarshalBinary()
			if err != nil {
				t.Fatal(err)
			}
			restored := v.new()
			restored.Write([]byte("overwritten by the state"))
			if err := restored.(encoding.BinaryUnmarshaler).UnmarshalBinary(state); err != nil {
				t.Fatalf("%d bits, split %d: %v", v.bits, split, err)
			}
			restored.Write(msg[split:])
			h.Write(msg[split:])
			if got := restored.Sum(nil); !bytes.Equal(got, want) {
				t.Fatalf("%d bits, split %d: restored hash gives %x", v.bits, split, got)
			}
			if got := h.Sum(nil); !bytes.Equal(got, want) {
				t.Fatalf("%d bits, split %d: marshalled hash gives %x", v.bits, split, got)
			}
		}
	}
}

// Malformed states are refused and leave the hash as it was.
func TestUnmarshalRefusesMalformedStates(t *testing.T) {
	h := New512()
	h.Write([]byte("abc"))
	good, _ := h.(encoding.BinaryMarshaler).MarshalBinary()
	other := New768()
	other.Write([]byte("abc"))
	state768, _ := other.(encoding.BinaryMarshaler).MarshalBinary()

	hasher := len(magic) + familyLen
	field := func(name string) int {
		offsets := map[string]uintptr{
			"magic_":      unsafe.Offsetof(digest{}.h.magic_),
			"block_bits_": unsafe.Offsetof(digest{}.h.block_bits_),
			"engine_":     unsafe.Offsetof(digest{}.h.engine_),
		}
		return hasher + int(offsets[name])
	}
	edit := func(f func(b []byte) []byte) []byte { return f(append([]byte(nil), good...)) }
	cases := []struct {
		name  string
		state []byte
	}{
		{"empty", nil},
		{"magic only", []byte(magic)},
		{"another version", edit(func(b []byte) []byte { b[3] = 2; return b })},
		{"one byte short", good[:len(good)-1]},
		{"one byte long", append(append([]byte(nil), good...), 0)},
		{"another processor family", edit(func(b []byte) []byte { copy(b[len(magic):], "riscv64\x00"); return b })},
		{"a Quilo-768 state", state768},
		{"hasher never initialised", edit(func(b []byte) []byte { b[field("magic_")] ^= 1; return b })},
		{"bits ending inside a byte", edit(func(b []byte) []byte { b[field("block_bits_")] |= 3; return b })},
		{"a full block buffered", edit(func(b []byte) []byte { b[field("block_bits_")] = 0; b[field("block_bits_")+1] = 6; return b })},
		{"an engine that does not exist", edit(func(b []byte) []byte { b[field("engine_")] = 200; return b })},
	}
	for _, c := range cases {
		target := New512()
		target.Write([]byte("abc"))
		if err := target.(encoding.BinaryUnmarshaler).UnmarshalBinary(c.state); err == nil {
			t.Errorf("%s: accepted", c.name)
		}
		if got, want := target.Sum(nil), Sum512([]byte("abc")); !bytes.Equal(got, want[:]) {
			t.Errorf("%s: the refused state changed the hash", c.name)
		}
	}
}
