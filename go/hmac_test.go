// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

package quilo

import (
	"bufio"
	"bytes"
	"crypto/hmac"
	"encoding/hex"
	"os"
	"strconv"
	"strings"
	"testing"
)

// crypto/hmac over New512, New768 and New1024 is QUILO-HMAC: the answers
// recorded from the OpenSSL provider, for keys of 0, 1, B-1, B, B+1 and
// 300 bytes, streamed and after a Reset (which crypto/hmac serves from the
// marshalled keyed states).
func TestCryptoHmacGivesTheProvidersAnswers(t *testing.T) {
	f, err := os.Open("../tests/libquilo/hmac_answers.txt")
	if err != nil {
		t.Fatal(err)
	}
	defer f.Close()
	var bits int
	var key, msg []byte
	count := 0
	s := bufio.NewScanner(f)
	for s.Scan() {
		name, value, _ := strings.Cut(s.Text(), " =")
		value = strings.TrimSpace(value)
		switch name {
		case "Bits":
			bits, _ = strconv.Atoi(value)
		case "Key":
			key, _ = hex.DecodeString(value)
		case "Msg":
			msg, _ = hex.DecodeString(value)
		case "Mac":
			want, _ := hex.DecodeString(value)
			mac := hmac.New(variantOf(bits).new, key)
			for i := 0; i < 2; i++ {
				mac.Write(msg[:len(msg)/3])
				mac.Write(msg[len(msg)/3:])
				if got := mac.Sum(nil); !bytes.Equal(got, want) {
					t.Fatalf("QUILO-HMAC-%d, %d-byte key, %d-byte message, pass %d: %x, want %x", bits, len(key), len(msg), i, got, want)
				}
				mac.Reset()
			}
			count++
		}
	}
	if count != 54 {
		t.Fatalf("%d answers read, want 54", count)
	}
}
