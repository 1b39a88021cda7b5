// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

package quilo_test

import (
	"bytes"
	"crypto/hmac"
	"encoding"
	"fmt"
	"io"

	"quilo.example/quilo"
)

func ExampleSum512() {
	fmt.Printf("%x\n", quilo.Sum512([]byte("abc")))
	// Output:
	// 9c7673d774e0dca8bf00589984fb93b3e91b6b6303faba2bd32dba7c2cb755cf9b2b87ffdc11f70468379be39d379c2e3edbfb2ff992a105a97ab3fc5c35f383
}

func ExampleNew1024() {
	h := quilo.New1024()
	io.WriteString(h, "ab")
	io.WriteString(h, "c")
	fmt.Printf("%x\n", h.Sum(nil))
	// Output:
	// 0780c60de903f453ef6379c230d91a5f1673fbef80a031ef108d813ddafec0bff1d03433ef001417ca51dc2d2173758ffbd4179f72c0753b2d5b2919498f390fb9c214ed79e6b80976d195e263c7422cc778305b191df2d7196f28808b31167079958d556fc4d4df47cfaa9d567d7921f5b0bbea422ecb568a9fb5f3d13b1c31
}

// crypto/hmac over the package's constructors is QUILO-HMAC.
func Example_hmac() {
	mac := hmac.New(quilo.New512, []byte("key"))
	mac.Write([]byte("message"))
	fmt.Printf("%x\n", mac.Sum(nil))
	// Output:
	// 696c722478c3fa300abdc1d92857c21d820d673ea6249fe927302cea639aee64f85e637682c4c8494acb17d84ed781f06dd964fd209e8561dd8543b5221ae533
}

func ExampleHashMany() {
	digests := quilo.HashMany(768, [][]byte{[]byte("one"), []byte("two"), nil})
	for _, d := range digests {
		fmt.Printf("%x\n", d[:8])
	}
	// Output:
	// 071c10b072429d64
	// 121e4fc610d73a88
	// 2d535433095a3eb2
}

// A hash saved midway and taken up again, in this process or another one
// on the same kind of processor.
func Example_marshal() {
	h := quilo.New512()
	io.WriteString(h, "ab")
	state, _ := h.(encoding.BinaryMarshaler).MarshalBinary()

	later := quilo.New512()
	if err := later.(encoding.BinaryUnmarshaler).UnmarshalBinary(state); err != nil {
		panic(err)
	}
	io.WriteString(later, "c")
	want := quilo.Sum512([]byte("abc"))
	fmt.Println(bytes.Equal(later.Sum(nil), want[:]))
	// Output: true
}
