// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

//! The Quilo hash functions, Quilo-512, Quilo-768 and Quilo-1024, and
//! QUILO-HMAC over them, computed by libquilo with the fastest engine the
//! processor runs ([`engine`] names it).
//!
//! The hashers implement the [`digest`] traits, so they work wherever a
//! RustCrypto hash does:
//!
//! ```
//! use quilo::{Digest, Quilo512};
//!
//! let digest = Quilo512::digest(b"");
//! assert_eq!(hex::encode(&digest[..8]), "3c1c2861280a7089");
//!
//! // The same, streamed: split the message anywhere.
//! let mut hasher = Quilo512::new();
//! hasher.update(b"abc");
//! let abc = hasher.clone().finalize(); // a clone goes on from the same point
//! hasher.update(b"def");
//! assert_eq!(abc, Quilo512::digest(b"abc"));
//! assert_eq!(hasher.finalize(), Quilo512::digest(b"abcdef"));
//! ```
//!
//! Many messages at once take less time per byte where the engine runs
//! several states in lockstep, and give the same digests:
//!
//! ```
//! use quilo::{Digest, Quilo768};
//!
//! let messages = [&b"one"[..], b"two", b"three"];
//! let digests = Quilo768::hash_many(&messages);
//! for (message, digest) in messages.iter().zip(&digests) {
//!     assert_eq!(*digest, Quilo768::digest(message));
//! }
//! ```
//!
//! QUILO-HMAC, the HMAC of every Quilo length with the rate as its block,
//! implements [`Mac`]:
//!
//! ```
//! use quilo::{HmacQuilo1024, Mac};
//!
//! let mut mac = HmacQuilo1024::new_from_slice(b"a key of any length").unwrap();
//! mac.update(b"the message");
//! let tag = mac.finalize().into_bytes();
//! assert_eq!(tag.len(), 128);
//! ```
//!
//! Messages need not end on a byte boundary ([`Quilo512::update_bits`]).
//!
//! With the `std` feature (the default) the hashers are also
//! [`std::io::Write`], so `std::io::copy` hashes a file.
//!
//! The types hold no pointers: they are `Send` and `Sync`, and a clone is an
//! independent copy of the state.

#![cfg_attr(not(feature = "std"), no_std)]
#![warn(missing_docs)]

use core::fmt;

pub use digest::{self, Digest, Mac};

mod hash;
mod mac;

pub use hash::{Quilo1024, Quilo512, Quilo768};
pub use mac::{HmacQuilo1024, HmacQuilo512, HmacQuilo768};

/// The name of the engine libquilo uses: `"avx512"`, `"avx2"` or
/// `"portable"` on x86-64, `"sve256"`, `"neon"`, `"neon-sha3"` or
/// `"portable"` on AArch64, `"portable"` elsewhere.
///
/// The best engine the processor and the operating system support is chosen
/// at the first call into the library; `QUILO_ENGINE=<name>` in the
/// environment asks for another one (for tests and comparisons).
///
/// ```
/// let name = quilo::engine();
/// assert!(["avx512", "avx2", "sve256", "neon", "neon-sha3", "portable"].contains(&name));
/// ```
pub fn engine() -> &'static str {
    // SAFETY: quilo_engine takes no arguments and returns a pointer to one of
    // the library's static, NUL-terminated ASCII names, which live as long as
    // the program and never change; the loop stops at the NUL.
    let name: &'static [u8] = unsafe {
        let p = quilo_sys::quilo_engine();
        let mut len = 0;
        while *p.add(len) != 0 {
            len += 1;
        }
        core::slice::from_raw_parts(p, len)
    };
    core::str::from_utf8(name).expect("engine names are ASCII")
}

/// An update added bits after one whose bits ended inside a byte: only the
/// last piece of a message may hold a partial byte.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct PartialByteError;

impl fmt::Display for PartialByteError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("bits added after an update that ended inside a byte")
    }
}

#[cfg(feature = "std")]
impl std::error::Error for PartialByteError {}

// The examples of docs/rust.md run as doctests too.
#[cfg(doctest)]
#[doc = include_str!("../../../docs/rust.md")]
struct RustDocs;

/// Stops on a status the safe types rule out (a null pointer, a bad length,
/// an uninitialised state): reaching it means a bug here, not in the caller.
#[cold]
fn refused(status: i32) -> ! {
    panic!("libquilo refused a call with status {status}")
}
