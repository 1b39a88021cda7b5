// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

//! QUILO-HMAC over libquilo's own HMAC: RustCrypto's generic HMAC cannot
//! take Quilo-1024, whose hashed long key (128 bytes) is longer than its
//! block (64 bytes), so every length goes through the one definition the
//! library and the OpenSSL provider share.

use core::fmt;

use digest::consts::{U128, U192, U64, U96};
use digest::core_api::BlockSizeUser;
use digest::crypto_common::KeySizeUser;
use digest::{FixedOutput, InvalidLength, Key, KeyInit, MacMarker, Output, OutputSizeUser, Update};
use quilo_sys as sys;

use crate::refused;

macro_rules! hmac {
    (
        $(#[$doc:meta])*
        $name:ident, bits: $bits:literal, output: $output:ty, block: $block:ty
    ) => {
        $(#[$doc])*
        #[derive(Clone)]
        pub struct $name {
            ctx: sys::quilo_hmac,
        }

        impl MacMarker for $name {}

        impl OutputSizeUser for $name {
            type OutputSize = $output;
        }

        impl BlockSizeUser for $name {
            type BlockSize = $block;
        }

        /// The key size is the block, as for RustCrypto's HMAC; keys of any
        /// other length work through `new_from_slice`.
        impl KeySizeUser for $name {
            type KeySize = $block;
        }

        impl KeyInit for $name {
            fn new(key: &Key<Self>) -> Self {
                Self::new_from_slice(key).unwrap_or_else(|_| unreachable!())
            }

            /// Takes a key of any length, the empty one too: a key longer
            /// than the block is hashed first.
            fn new_from_slice(key: &[u8]) -> Result<Self, InvalidLength> {
                let mut mac = $name { ctx: sys::quilo_hmac::zeroed() };
                // SAFETY: mac.ctx is a context of ours, which init writes;
                // key is a live slice of key.len() bytes, which it only reads.
                let status = unsafe {
                    sys::quilo_hmac_init(&mut mac.ctx, $bits, key.as_ptr().cast(), key.len())
                };
                if status != sys::QUILO_OK {
                    refused(status);
                }
                Ok(mac)
            }
        }

        impl Update for $name {
            fn update(&mut self, data: &[u8]) {
                // SAFETY: the context is keyed (every constructor does it, and
                // only finalize, which consumes it, finishes it); data is a
                // live slice, which the library only reads.
                let status = unsafe {
                    sys::quilo_hmac_update(&mut self.ctx, data.as_ptr().cast(), data.len())
                };
                if status != sys::QUILO_OK {
                    refused(status);
                }
            }
        }

        impl FixedOutput for $name {
            fn finalize_into(mut self, out: &mut Output<Self>) {
                // SAFETY: the context is keyed, and out holds the
                // hashbitlen / 8 bytes the library writes; final also wipes
                // the context, which is dropped right after.
                let status =
                    unsafe { sys::quilo_hmac_final(&mut self.ctx, out.as_mut_ptr().cast()) };
                if status != sys::QUILO_OK {
                    refused(status);
                }
            }
        }

        impl fmt::Debug for $name {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                // The context is derived from the key: never show it.
                f.write_str(concat!(stringify!($name), " { .. }"))
            }
        }
    };
}

hmac! {
    /// QUILO-HMAC over Quilo-512: a 64-byte MAC; the block is 192 bytes.
    ///
    /// ```
    /// use quilo::{HmacQuilo512, Mac};
    ///
    /// let mut mac = HmacQuilo512::new_from_slice(b"key").unwrap();
    /// mac.update(b"the message");
    /// let tag = mac.finalize().into_bytes();
    ///
    /// // Checking a tag compares in constant time.
    /// let mut check = HmacQuilo512::new_from_slice(b"key").unwrap();
    /// check.update(b"the message");
    /// assert!(check.verify_slice(&tag).is_ok());
    /// ```
    HmacQuilo512, bits: 512, output: U64, block: U192
}

hmac! {
    /// QUILO-HMAC over Quilo-768: a 96-byte MAC; the block is 128 bytes.
    HmacQuilo768, bits: 768, output: U96, block: U128
}

hmac! {
    /// QUILO-HMAC over Quilo-1024: a 128-byte MAC; the block is 64 bytes,
    /// and a key longer than that is hashed and cut to its first 64 bytes.
    HmacQuilo1024, bits: 1024, output: U128, block: U64
}
