// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The speed comparisons: the Go package beside libquilo's C on the same
// engine, crypto/sha512 and x/crypto/sha3. A module of its own, so the
// package itself needs nothing beyond the standard library.
module quilo.example/quilo/bench

go 1.19

require (
	golang.org/x/crypto v0.4.0
	quilo.example/quilo v0.0.0
)

replace quilo.example/quilo => ../

// Debian's golang-golang-x-crypto-dev, so that the benchmarks build offline
// (GOPROXY=off); elsewhere, drop this line and let go fetch the module.
replace golang.org/x/crypto => /usr/share/gocode/src/golang.org/x/crypto
