// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Quilo for Go, over libquilo through cgo. No dependencies beyond the
// standard library; the comparisons with x/crypto live in ./bench, a module
// of its own.
module quilo.example/quilo

go 1.19
