// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

package bench

import (
	"crypto/sha512"
	"flag"
	"fmt"
	"runtime"
	"sort"
	"testing"
	"time"

	"golang.org/x/crypto/sha3"
	"quilo.example/quilo"
)

var speed = flag.Bool("quilo.speed", false, "print the speed table (TestSpeedTable)")

var sizes = []struct {
	name string
	n    int
}{{"64B", 64}, {"1MiB", 1 << 20}}

func message(n int) []byte {
	m := make([]byte, n)
	for i := range m {
		m[i] = byte(i * 7)
	}
	return m
}

var sink byte

func BenchmarkQuilo512Go(b *testing.B) {
	for _, s := range sizes {
		m := message(s.n)
		b.Run(s.name, func(b *testing.B) {
			b.SetBytes(int64(s.n))
			for i := 0; i < b.N; i++ {
				d := quilo.Sum512(m)
				sink ^= d[0]
			}
		})
	}
}

// The same digests from a C loop in one cgo call: libquilo's own speed.
func BenchmarkQuilo512C(b *testing.B) {
	for _, s := range sizes {
		m := message(s.n)
		b.Run(s.name, func(b *testing.B) {
			b.SetBytes(int64(s.n))
			CHash(512, m, b.N)
		})
	}
}

func BenchmarkQuilo512GoStreaming(b *testing.B) {
	for _, s := range sizes {
		m := message(s.n)
		b.Run(s.name, func(b *testing.B) {
			b.SetBytes(int64(s.n))
			h := quilo.New512()
			out := make([]byte, 0, quilo.Size512)
			for i := 0; i < b.N; i++ {
				h.Reset()
				h.Write(m)
				sink ^= h.Sum(out)[0]
			}
		})
	}
}

func BenchmarkSHA512(b *testing.B) {
	for _, s := range sizes {
		m := message(s.n)
		b.Run(s.name, func(b *testing.B) {
			b.SetBytes(int64(s.n))
			for i := 0; i < b.N; i++ {
				d := sha512.Sum512(m)
				sink ^= d[0]
			}
		})
	}
}

func BenchmarkSHA3_512(b *testing.B) {
	for _, s := range sizes {
		m := message(s.n)
		b.Run(s.name, func(b *testing.B) {
			b.SetBytes(int64(s.n))
			for i := 0; i < b.N; i++ {
				d := sha3.Sum512(m)
				sink ^= d[0]
			}
		})
	}
}

func timeLoop(iterations int, f func()) time.Duration {
	start := ThreadCPU()
	for i := 0; i < iterations; i++ {
		f()
	}
	return ThreadCPU() - start
}

func median(x []float64) float64 {
	s := append([]float64(nil), x...)
	sort.Float64s(s)
	return s[len(s)/2]
}

// The table for docs/go.md: for each size, many short rounds that time Go's
// Sum512, libquilo's C loop, SHA-512 and SHA3-512 one after another on one
// thread's CPU clock, so that a change of load hits all four alike; medians
// of the per-round times and of the per-round ratio Go / C. Run with
// -quilo.speed.
func TestSpeedTable(t *testing.T) {
	if !*speed {
		t.Skip("run with -quilo.speed")
	}
	runtime.LockOSThread()
	defer runtime.UnlockOSThread()
	const rounds = 101
	fmt.Printf("engine %s\n\n", Engine())
	fmt.Println("| Message | libquilo C | Go `quilo.Sum512` | Go / C (median of ratios) | `crypto/sha512` | `x/crypto/sha3` SHA3-512 |")
	fmt.Println("|---|---|---|---|---|---|")
	for _, s := range sizes {
		m := message(s.n)
		iterations := 1 + (2 << 20 / (s.n + 4096)) // about 2 ms of work a measure
		var goNs, cNs, shaNs, sha3Ns, ratio []float64
		per := func(d time.Duration) float64 { return float64(d.Nanoseconds()) / float64(iterations) }
		for r := 0; r < rounds; r++ {
			g := per(timeLoop(iterations, func() { d := quilo.Sum512(m); sink ^= d[0] }))
			c := per(CHash(512, m, iterations))
			goNs, cNs, ratio = append(goNs, g), append(cNs, c), append(ratio, g/c)
			shaNs = append(shaNs, per(timeLoop(iterations, func() { d := sha512.Sum512(m); sink ^= d[0] })))
			sha3Ns = append(sha3Ns, per(timeLoop(iterations, func() { d := sha3.Sum512(m); sink ^= d[0] })))
		}
		cell := func(ns float64) string {
			if s.n < 4096 {
				return fmt.Sprintf("%.0f ns", ns)
			}
			return fmt.Sprintf("%.0f MB/s", float64(s.n)/ns*1e3)
		}
		fmt.Printf("| %s | %s | %s | %.3f | %s | %s |\n", s.name, cell(median(cNs)), cell(median(goNs)),
			median(ratio), cell(median(shaNs)), cell(median(sha3Ns)))
	}
}
