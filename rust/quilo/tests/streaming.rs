// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

//! A message split anywhere, written through any interface, cloned or reset
//! midway, hashes as in one call.

mod common;

use std::io::Write;

use common::{Quilo, Rng};
use quilo::digest::Reset;
use quilo::{Digest, PartialByteError, Quilo1024, Quilo512, Quilo768};

/// Lengths around one, two and three blocks, and a few that are not near
/// any boundary.
fn lengths(rate: usize) -> Vec<usize> {
    let mut lengths = vec![0, 1, 7, 5000];
    for blocks in 1..=3 {
        lengths.extend([blocks * rate - 1, blocks * rate, blocks * rate + 1]);
    }
    lengths
}

/// Cuts `len` into pieces at random points, empty pieces included.
fn pieces(rng: &mut Rng, len: usize) -> Vec<std::ops::Range<usize>> {
    let mut cuts: Vec<usize> = (0..rng.below(6)).map(|_| rng.below(len + 1)).collect();
    cuts.extend([0, len]);
    cuts.sort_unstable();
    cuts.windows(2).map(|w| w[0]..w[1]).collect()
}

fn random_splits<D: Quilo>() {
    let mut rng = Rng(0x5155_494C_4F00 + D::BITS as u64);
    for len in lengths(D::RATE) {
        for _ in 0..8 {
            let message = rng.bytes(len);
            let expected = D::one_call(&message);
            let pieces = pieces(&mut rng, len);

            let mut updated = D::new();
            let mut written = D::new();
            for piece in &pieces {
                Digest::update(&mut updated, &message[piece.clone()]);
                written.write_all(&message[piece.clone()]).unwrap();
            }
            assert_eq!(
                updated.finalize().to_vec(),
                expected,
                "len {len}, update at {pieces:?}"
            );
            assert_eq!(
                written.finalize().to_vec(),
                expected,
                "len {len}, io::Write at {pieces:?}"
            );

            // A clone at a cut goes on independently of the original, which
            // takes a different rest; and a reset hasher is a fresh one.
            let cut = pieces[0].end;
            let mut original = D::new_with_prefix(&message[..cut]);
            let clone = original.clone();
            Digest::update(&mut original, b"another rest");
            let clone = clone.chain_update(&message[cut..]);
            assert_eq!(
                clone.finalize().to_vec(),
                expected,
                "len {len}, clone at {cut}"
            );
            let mut other = message[..cut].to_vec();
            other.extend_from_slice(b"another rest");
            assert_eq!(original.finalize_reset().to_vec(), D::one_call(&other));
            Digest::update(&mut original, &message);
            assert_eq!(
                original.finalize().to_vec(),
                expected,
                "len {len}, after finalize_reset"
            );
        }
    }
}

#[test]
fn random_splits_hash_as_one_call() {
    random_splits::<Quilo512>();
    random_splits::<Quilo768>();
    random_splits::<Quilo1024>();
}

/// A message of whole bytes then a partial one, fed as bytes and bits in
/// random pieces, hashes as one update_bits call; a final with no update
/// since is the digest of the message so far, and Reset starts over.
fn bit_splits<D: Quilo>() {
    let mut rng = Rng(0xB175 + D::BITS as u64);
    for len in lengths(D::RATE) {
        let bitlen = 8 * len as u64 + rng.below(8) as u64;
        let message = rng.bytes(len + 1);
        let mut one = D::new();
        one.bits(&message, bitlen).unwrap();
        let expected = one.finalize();

        let mut split = D::new();
        for piece in pieces(&mut rng, len) {
            if rng.below(2) == 0 {
                Digest::update(&mut split, &message[piece]);
            } else {
                split
                    .bits(&message[piece.clone()], 8 * piece.len() as u64)
                    .unwrap();
            }
        }
        split.bits(&message[len..], bitlen % 8).unwrap();
        assert_eq!(split.finalize_fixed_reset(), expected, "{bitlen} bits");
        Reset::reset(&mut split);
        assert_eq!(split.finalize().to_vec(), D::one_call(b""), "reset");
    }
}

#[test]
fn bits_in_pieces_hash_as_one_call() {
    bit_splits::<Quilo512>();
    bit_splits::<Quilo768>();
    bit_splits::<Quilo1024>();
}

#[test]
fn only_the_last_piece_may_end_inside_a_byte() {
    let mut hasher = Quilo768::new();
    hasher.update_bits(&[0xCA, 0xF0], 13).unwrap();
    let digest = hasher.clone().finalize();

    assert_eq!(hasher.update_bits(&[0xFF], 1), Err(PartialByteError));
    assert_eq!(hasher.update_bits(&[], 0), Ok(()));
    Digest::update(&mut hasher, b"");
    let error = hasher.write(b"x").unwrap_err();
    assert_eq!(error.kind(), std::io::ErrorKind::InvalidInput);
    // Nothing refused changed the hasher.
    assert_eq!(hasher.finalize(), digest);
}

#[test]
#[should_panic(expected = "update after update_bits ended inside a byte")]
fn update_after_a_partial_byte_panics() {
    let mut hasher = Quilo512::new();
    hasher.update_bits(&[0x80], 1).unwrap();
    Digest::update(&mut hasher, b"more");
}

#[test]
#[should_panic(expected = "9 bits asked of 1 bytes")]
fn update_bits_reads_no_further_than_the_slice() {
    Quilo1024::new().update_bits(&[0], 9).unwrap();
}

#[test]
fn many_messages_edge_cases() {
    let none: [&[u8]; 0] = [];
    assert!(Quilo512::hash_many(&none).is_empty());
    // The same message many times, and an empty one among them.
    let messages = [&b"same"[..], b"same", b"", b"same"];
    let digests = Quilo1024::hash_many(&messages);
    assert_eq!(digests[0], Quilo1024::digest(b"same"));
    assert_eq!(digests[3], digests[0]);
    assert_eq!(digests[2], Quilo1024::digest(b""));
}

#[test]
fn types_cross_threads() {
    fn send_sync<T: Send + Sync>() {}
    send_sync::<Quilo512>();
    send_sync::<Quilo768>();
    send_sync::<Quilo1024>();
    send_sync::<quilo::HmacQuilo512>();
    send_sync::<quilo::HmacQuilo768>();
    send_sync::<quilo::HmacQuilo1024>();

    let hasher = Quilo512::new_with_prefix(b"shared prefix, ");
    let digests: Vec<_> = std::thread::scope(|s| {
        // Every thread starts before the first is joined.
        #[allow(clippy::needless_collect)]
        let handles: Vec<_> = (0..4u8)
            .map(|i| {
                let hasher = hasher.clone();
                s.spawn(move || hasher.chain_update([i]).finalize())
            })
            .collect();
        handles.into_iter().map(|h| h.join().unwrap()).collect()
    });
    for (i, digest) in digests.iter().enumerate() {
        assert_eq!(
            *digest,
            Quilo512::digest([&b"shared prefix, "[..], &[i as u8]].concat())
        );
    }
}

#[test]
fn engine_names_a_known_engine() {
    let engine = quilo::engine();
    assert!(["avx512", "avx2", "sve256", "neon", "neon-sha3", "portable"].contains(&engine));
    // Every processor has the portable engine; the others depend on it.
    if std::env::var("QUILO_ENGINE").as_deref() == Ok("portable") {
        assert_eq!(engine, "portable");
    }
}
