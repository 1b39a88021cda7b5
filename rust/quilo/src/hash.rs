// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

//! The three hashers: one macro, so that they cannot differ but in their
//! lengths.

use core::ffi::c_void;
use core::fmt;
use core::mem::MaybeUninit;

use digest::consts::{U128, U192, U64, U96};
use digest::core_api::BlockSizeUser;
use digest::{FixedOutput, FixedOutputReset, HashMarker, Output, OutputSizeUser, Reset, Update};
use quilo_sys as sys;

use crate::{refused, PartialByteError};

/// How many messages go to libquilo per call of `hash_many`: a multiple of
/// the engines' four lanes, and small enough for the digests to sit on the
/// stack.
const MANY_CHUNK: usize = 16;

macro_rules! hasher {
    (
        $(#[$doc:meta])*
        $name:ident, bits: $bits:literal, output: $output:ty, out_bytes: $out_bytes:literal,
        block: $block:ty, block_bytes: $block_bytes:literal
    ) => {
        $(#[$doc])*
        #[derive(Clone)]
        pub struct $name {
            // A message shorter than a block waits here and is hashed in one
            // call at the end, which at 64 bytes takes about a tenth less
            // time than the library's hasher; the hasher starts once the
            // message outgrows the block or takes bits.
            head: [u8; $block_bytes],
            head_len: usize,
            // Set once `inner` has been initialised; never read before.
            started: bool,
            inner: MaybeUninit<sys::quilo_hasher>,
        }

        impl $name {
            /// The digest of `data`, in one call into the library: the same
            /// digest as [`Digest::digest`](digest::Digest::digest), without
            /// a hasher in between.
            pub fn digest(data: impl AsRef<[u8]>) -> Output<Self> {
                let data = data.as_ref();
                let mut out = Output::<Self>::default();
                // SAFETY: data is a live slice of data.len() bytes, which
                // the library only reads, and out holds the hashbitlen / 8
                // bytes it writes.
                let status = unsafe {
                    sys::quilo_hash($bits, data.as_ptr().cast(), data.len(), out.as_mut_ptr())
                };
                if status != sys::QUILO_OK {
                    refused(status);
                }
                out
            }

            /// Appends the first `bitlen` bits of `data`, each byte most
            /// significant bit first; the bits of the last byte past
            /// `bitlen` are ignored.
            ///
            /// Once an update has ended inside a byte, the message can only
            /// be finished: a later update that adds bits returns
            /// [`PartialByteError`] and changes nothing (and
            /// [`Update::update`] panics).
            ///
            /// # Panics
            ///
            /// If `bitlen` is more than the bits of `data`.
            ///
            /// ```
            #[doc = concat!("use quilo::{Digest, ", stringify!($name), "};")]
            ///
            #[doc = concat!("let mut hasher = ", stringify!($name), "::new();")]
            /// hasher.update_bits(&[0xCA, 0xF0], 13).unwrap(); // 1100 1010 1111 0
            /// assert!(hasher.update_bits(&[0x80], 1).is_err());
            /// let digest = hasher.finalize();
            /// ```
            pub fn update_bits(
                &mut self,
                data: &[u8],
                bitlen: u64,
            ) -> Result<(), PartialByteError> {
                assert!(
                    bitlen <= (data.len() as u64).saturating_mul(8),
                    "update_bits: {bitlen} bits asked of {} bytes",
                    data.len()
                );
                let inner = self.start();
                // SAFETY: start initialised the hasher, and the library reads
                // at most ceil(bitlen / 8) bytes of data, which the assertion
                // keeps within the slice.
                let status =
                    unsafe { sys::quilo_hasher_update_bits(inner, data.as_ptr().cast(), bitlen) };
                match status {
                    sys::QUILO_OK => Ok(()),
                    sys::QUILO_ERR_PARTIAL_BYTE => Err(PartialByteError),
                    _ => refused(status),
                }
            }

            /// Hashes each message of `messages` into the digest of the same
            /// index: the digests of one hash per message, in less time where
            /// the engine hashes several in lockstep (the `avx512` engine:
            /// four at once).
            ///
            /// # Panics
            ///
            /// If `messages` and `digests` differ in length.
            pub fn hash_many_into<M: AsRef<[u8]>>(messages: &[M], digests: &mut [Output<Self>]) {
                assert_eq!(messages.len(), digests.len(), "hash_many_into: one digest per message");
                let mut data = [core::ptr::null::<c_void>(); MANY_CHUNK];
                let mut lens = [0usize; MANY_CHUNK];
                let mut out = [0u8; MANY_CHUNK * $out_bytes];
                let chunks = messages.chunks(MANY_CHUNK).zip(digests.chunks_mut(MANY_CHUNK));
                for (messages, digests) in chunks {
                    for (i, message) in messages.iter().enumerate() {
                        let message = message.as_ref();
                        data[i] = message.as_ptr().cast();
                        lens[i] = message.len();
                    }
                    // SAFETY: data[i] and lens[i] describe the live slice
                    // messages[i] for each i below messages.len(), and out
                    // holds a digest for each of them; out is this
                    // function's own, so it overlaps no message.
                    let status = unsafe {
                        sys::quilo_hash_many(
                            $bits,
                            messages.len(),
                            data.as_ptr(),
                            lens.as_ptr(),
                            out.as_mut_ptr(),
                        )
                    };
                    if status != sys::QUILO_OK {
                        refused(status);
                    }
                    for (digest, bytes) in digests.iter_mut().zip(out.chunks_exact($out_bytes)) {
                        digest.copy_from_slice(bytes);
                    }
                }
            }

            /// The digests of `messages`, one per message, as
            #[doc = concat!("[`", stringify!($name), "::hash_many_into`] computes them.")]
            #[cfg(feature = "std")]
            pub fn hash_many<M: AsRef<[u8]>>(messages: &[M]) -> Vec<Output<Self>> {
                let mut digests = vec![Output::<Self>::default(); messages.len()];
                Self::hash_many_into(messages, &mut digests);
                digests
            }

            #[inline]
            /// The library's hasher, initialised with the message so far on
            /// the first call.
            fn start(&mut self) -> *mut sys::quilo_hasher {
                let inner = self.inner.as_mut_ptr();
                if !self.started {
                    // SAFETY: inner is this value's own hasher, which init
                    // writes in full; then the update reads head_len bytes of
                    // head, all within it.
                    let status = unsafe {
                        sys::quilo_hasher_init(inner, $bits)
                            | sys::quilo_hasher_update(
                                inner,
                                self.head.as_ptr().cast(),
                                self.head_len,
                            )
                    };
                    if status != sys::QUILO_OK {
                        refused(status);
                    }
                    self.started = true;
                }
                inner
            }

            #[inline]
            fn final_into(&mut self, out: &mut Output<Self>) {
                if !self.started {
                    let head = &self.head[..self.head_len];
                    // SAFETY: head is a live slice, which the library only
                    // reads, and out holds the hashbitlen / 8 bytes it writes.
                    let status = unsafe {
                        sys::quilo_hash($bits, head.as_ptr().cast(), head.len(), out.as_mut_ptr())
                    };
                    if status != sys::QUILO_OK {
                        refused(status);
                    }
                    return;
                }
                // SAFETY: started, so the hasher is initialised; out holds
                // the hashbitlen / 8 bytes the library writes.
                let status =
                    unsafe { sys::quilo_hasher_final(self.inner.as_mut_ptr(), out.as_mut_ptr()) };
                if status != sys::QUILO_OK {
                    refused(status);
                }
            }

            fn try_update(&mut self, data: &[u8]) -> Result<(), PartialByteError> {
                if !self.started {
                    let end = self.head_len + data.len();
                    if let Some(room) = self.head.get_mut(self.head_len..end) {
                        room.copy_from_slice(data);
                        self.head_len = end;
                        return Ok(());
                    }
                }
                let inner = self.start();
                // SAFETY: start initialised the hasher, and data is a live
                // slice of data.len() bytes, which the library only reads.
                let status =
                    unsafe { sys::quilo_hasher_update(inner, data.as_ptr().cast(), data.len()) };
                match status {
                    sys::QUILO_OK => Ok(()),
                    sys::QUILO_ERR_PARTIAL_BYTE => Err(PartialByteError),
                    _ => refused(status),
                }
            }
        }

        impl Default for $name {
            #[inline]
            fn default() -> Self {
                $name {
                    head: [0; $block_bytes],
                    head_len: 0,
                    started: false,
                    inner: MaybeUninit::uninit(),
                }
            }
        }

        impl HashMarker for $name {}

        impl OutputSizeUser for $name {
            type OutputSize = $output;
        }

        /// The block is the rate of the sponge, as HMAC and the like expect.
        impl BlockSizeUser for $name {
            type BlockSize = $block;
        }

        impl Update for $name {
            /// Appends `data`.
            ///
            /// # Panics
            ///
            /// If `data` is not empty and an earlier
            #[doc = concat!("[`", stringify!($name), "::update_bits`]")]
            /// ended inside a byte.
            fn update(&mut self, data: &[u8]) {
                if self.try_update(data).is_err() {
                    panic!("update after update_bits ended inside a byte");
                }
            }
        }

        impl FixedOutput for $name {
            #[inline]
            fn finalize_into(mut self, out: &mut Output<Self>) {
                self.final_into(out);
            }
        }

        impl FixedOutputReset for $name {
            fn finalize_into_reset(&mut self, out: &mut Output<Self>) {
                self.final_into(out);
                Reset::reset(self);
            }
        }

        impl Reset for $name {
            fn reset(&mut self) {
                *self = Self::default();
            }
        }

        impl fmt::Debug for $name {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                // The state stays private: it may tell about a secret message.
                f.write_str(concat!(stringify!($name), " { .. }"))
            }
        }

        #[cfg(feature = "std")]
        impl std::io::Write for $name {
            fn write(&mut self, buf: &[u8]) -> std::io::Result<usize> {
                self.try_update(buf)
                    .map_err(|e| std::io::Error::new(std::io::ErrorKind::InvalidInput, e))?;
                Ok(buf.len())
            }

            fn flush(&mut self) -> std::io::Result<()> {
                Ok(())
            }
        }
    };
}

hasher! {
    /// Quilo-512: a 64-byte digest; the block (the rate) is 192 bytes.
    Quilo512, bits: 512, output: U64, out_bytes: 64, block: U192, block_bytes: 192
}

hasher! {
    /// Quilo-768: a 96-byte digest; the block (the rate) is 128 bytes.
    Quilo768, bits: 768, output: U96, out_bytes: 96, block: U128, block_bytes: 128
}

hasher! {
    /// Quilo-1024: a 128-byte digest; the block (the rate) is 64 bytes.
    Quilo1024, bits: 1024, output: U128, out_bytes: 128, block: U64, block_bytes: 64
}
