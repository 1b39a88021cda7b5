// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

//! What the tests share: the project's data files, and one trait over the
//! three hashers so that every test runs on each.

#![allow(dead_code)]

use std::path::PathBuf;

use quilo::digest::{FixedOutputReset, Reset};
use quilo::{Digest, Quilo1024, Quilo512, Quilo768};

/// A file of the Quilo source tree, from its top.
pub fn project_file(path: &str) -> String {
    let full = PathBuf::from(env!("CARGO_MANIFEST_DIR"))
        .join("../..")
        .join(path);
    std::fs::read_to_string(&full).unwrap_or_else(|e| panic!("{}: {e}", full.display()))
}

/// The inherent functions of a hasher, which no digest trait has.
pub trait Quilo: Digest + FixedOutputReset + Reset + Clone + Default + std::io::Write {
    const BITS: usize;
    const RATE: usize;
    fn one_call(data: &[u8]) -> Vec<u8>;
    fn bits(&mut self, data: &[u8], bitlen: u64) -> Result<(), quilo::PartialByteError>;
    fn many(messages: &[&[u8]]) -> Vec<Vec<u8>>;
}

macro_rules! quilo {
    ($name:ident, $bits:literal, $rate:literal) => {
        impl Quilo for $name {
            const BITS: usize = $bits;
            const RATE: usize = $rate;
            fn one_call(data: &[u8]) -> Vec<u8> {
                $name::digest(data).to_vec()
            }
            fn bits(&mut self, data: &[u8], bitlen: u64) -> Result<(), quilo::PartialByteError> {
                self.update_bits(data, bitlen)
            }
            fn many(messages: &[&[u8]]) -> Vec<Vec<u8>> {
                $name::hash_many(messages)
                    .iter()
                    .map(|d| d.to_vec())
                    .collect()
            }
        }
    };
}

quilo!(Quilo512, 512, 192);
quilo!(Quilo768, 768, 128);
quilo!(Quilo1024, 1024, 64);

/// xorshift64*: message bytes and split points that change with the seed.
pub struct Rng(pub u64);

impl Rng {
    pub fn next(&mut self) -> u64 {
        self.0 ^= self.0 >> 12;
        self.0 ^= self.0 << 25;
        self.0 ^= self.0 >> 27;
        self.0.wrapping_mul(0x2545_F491_4F6C_DD1D)
    }

    pub fn below(&mut self, n: usize) -> usize {
        (self.next() % n as u64) as usize
    }

    pub fn bytes(&mut self, len: usize) -> Vec<u8> {
        (0..len).map(|_| self.next() as u8).collect()
    }
}
