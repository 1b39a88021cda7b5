// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

//! Raw declarations of libquilo's C API (`quilo_hasher.h`: the hasher and
//! QUILO-HMAC), for the `quilo` crate, whose safe types are what
//! applications use. See libquilo(3) for what each function does.
//!
//! The build script compiles libquilo from the Quilo source tree through the
//! project's CMake files; with `QUILO_SYSTEM=1` in the environment it links
//! the installed library that pkg-config finds instead.

#![no_std]
#![allow(non_camel_case_types)]

use core::ffi::c_void;

pub const QUILO_OK: i32 = 0;
/// The hasher, the digest, or a message pointer of a non-empty update is NULL.
pub const QUILO_ERR_NULL: i32 = -1;
/// hashbitlen is not 512, 768 or 1024.
pub const QUILO_ERR_HASHBITLEN: i32 = -2;
/// The hasher was never initialised, or was damaged.
pub const QUILO_ERR_STATE: i32 = -3;
/// An update adds bits after an update whose bits ended inside a byte.
pub const QUILO_ERR_PARTIAL_BYTE: i32 = -4;

/// The largest digest, in bytes (Quilo-1024).
pub const QUILO_MAX_DIGEST_BYTES: usize = 128;

/// The hashing state: 896 bytes, 4-byte aligned, no pointers inside, so a
/// plain copy is an independent hasher. Its fields are private to the
/// library; [`quilo_hasher::zeroed`] gives one to pass to
/// [`quilo_hasher_init`].
#[repr(C)]
#[derive(Clone, Copy)]
pub struct quilo_hasher {
    state_: [u8; 640],
    block_: [u8; 192],
    magic_: u32,
    hashbitlen_: i32,
    block_bits_: u32,
    engine_: u8,
    reserved_: [u8; 51],
}

impl quilo_hasher {
    /// An all-zero hasher, which the library refuses until it is initialised.
    pub const fn zeroed() -> Self {
        quilo_hasher {
            state_: [0; 640],
            block_: [0; 192],
            magic_: 0,
            hashbitlen_: 0,
            block_bits_: 0,
            engine_: 0,
            reserved_: [0; 51],
        }
    }
}

// The C header fixes the size; a mismatch would let the library write past
// a Rust value.
const _: () = assert!(core::mem::size_of::<quilo_hasher>() == 896);

/// The QUILO-HMAC context (`struct quilo_hmac`): 1792 bytes, no pointers
/// inside, private fields; [`quilo_hmac::zeroed`] gives one to pass to
/// [`quilo_hmac_init`].
#[repr(C)]
#[derive(Clone, Copy)]
pub struct quilo_hmac {
    inner_: quilo_hasher,
    outer_: quilo_hasher,
}

impl quilo_hmac {
    /// An all-zero context, which the library refuses until it is keyed.
    pub const fn zeroed() -> Self {
        quilo_hmac {
            inner_: quilo_hasher::zeroed(),
            outer_: quilo_hasher::zeroed(),
        }
    }
}

const _: () = assert!(core::mem::size_of::<quilo_hmac>() == 1792);

extern "C" {
    pub fn quilo_hasher_init(h: *mut quilo_hasher, hashbitlen: i32) -> i32;
    pub fn quilo_hasher_update(h: *mut quilo_hasher, data: *const c_void, len: usize) -> i32;
    pub fn quilo_hasher_update_bits(h: *mut quilo_hasher, data: *const c_void, bitlen: u64) -> i32;
    pub fn quilo_hasher_final(h: *mut quilo_hasher, digest: *mut u8) -> i32;
    pub fn quilo_hash(hashbitlen: i32, data: *const c_void, len: usize, digest: *mut u8) -> i32;
    pub fn quilo_hash_many(
        hashbitlen: i32,
        count: usize,
        data: *const *const c_void,
        lens: *const usize,
        digests: *mut u8,
    ) -> i32;
    pub fn quilo_hasher_update_many(
        hashers: *const *mut quilo_hasher,
        count: usize,
        data: *const *const c_void,
        lens: *const usize,
    ) -> i32;
    /// A static NUL-terminated ASCII name (a C `const char *`).
    pub fn quilo_engine() -> *const u8;

    pub fn quilo_hmac_init(
        ctx: *mut quilo_hmac,
        hashbitlen: i32,
        key: *const c_void,
        keylen: usize,
    ) -> i32;
    pub fn quilo_hmac_update(ctx: *mut quilo_hmac, data: *const c_void, len: usize) -> i32;
    pub fn quilo_hmac_final(ctx: *mut quilo_hmac, mac: *mut c_void) -> i32;
    pub fn quilo_hmac(
        hashbitlen: i32,
        key: *const c_void,
        keylen: usize,
        data: *const c_void,
        len: usize,
        mac: *mut c_void,
    ) -> i32;
}
