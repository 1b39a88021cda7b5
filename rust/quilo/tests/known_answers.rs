// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

//! The project's known-answer files, through every way the crate hashes: one
//! call, the digest traits, update_bits for messages that end inside a byte,
//! and many messages at once.

mod common;

use common::{project_file, Quilo};
use quilo::{Digest, Quilo1024, Quilo512, Quilo768};

struct Answer {
    bitlen: u64,
    message: Vec<u8>,
    digest: Vec<u8>,
}

/// The `Len = / Msg = / MD =` records of ShortMsgKAT_*.txt and LongMsgKAT_*.txt.
fn kat_file(name: &str) -> Vec<Answer> {
    let mut answers = Vec::new();
    let mut bitlen = None;
    let mut message = None;
    for line in project_file(&format!("tests/kat/{name}")).lines() {
        if let Some(v) = line.strip_prefix("Len = ") {
            bitlen = Some(v.parse().unwrap());
        } else if let Some(v) = line.strip_prefix("Msg = ") {
            message = Some(hex::decode(v).unwrap());
        } else if let Some(v) = line.strip_prefix("MD = ") {
            let bitlen: u64 = bitlen.take().unwrap();
            let mut message: Vec<u8> = message.take().unwrap();
            // The empty message is written as one zero byte.
            message.truncate(((bitlen + 7) / 8) as usize);
            answers.push(Answer {
                bitlen,
                message,
                digest: hex::decode(v).unwrap(),
            });
        }
    }
    assert!(!answers.is_empty(), "{name} has no answers");
    answers
}

/// The records of quilo_kat.txt, the independently computed answers, of one
/// digest length.
fn independent_answers(bits: usize) -> Vec<Answer> {
    let answers: Vec<Answer> = project_file("tests/kat/quilo_kat.txt")
        .lines()
        .filter(|line| !line.starts_with('#') && !line.is_empty())
        .map(|line| line.split(' ').collect::<Vec<_>>())
        .filter(|fields| fields[0] == bits.to_string())
        .map(|fields| Answer {
            bitlen: fields[1].parse().unwrap(),
            message: if fields[2] == "-" {
                Vec::new()
            } else {
                hex::decode(fields[2]).unwrap()
            },
            digest: hex::decode(fields[3]).unwrap(),
        })
        .collect();
    assert!(!answers.is_empty());
    answers
}

fn check<D: Quilo>(source: &str, answers: &[Answer]) {
    let mut whole_bytes = Vec::new();
    for a in answers {
        let what = format!("{source}, Len = {}", a.bitlen);
        let mut hasher = D::new();
        hasher.bits(&a.message, a.bitlen).unwrap();
        assert_eq!(hasher.finalize().to_vec(), a.digest, "{what}, update_bits");
        if a.bitlen % 8 == 0 {
            assert_eq!(D::one_call(&a.message), a.digest, "{what}, one call");
            assert_eq!(
                <D as Digest>::digest(&a.message).to_vec(),
                a.digest,
                "{what}, Digest::digest"
            );
            whole_bytes.push(a);
        }
    }
    // All at once: more messages than one call into the library takes, of
    // mixed lengths.
    let messages: Vec<&[u8]> = whole_bytes.iter().map(|a| a.message.as_slice()).collect();
    let digests = D::many(&messages);
    for (a, digest) in whole_bytes.iter().zip(&digests) {
        assert_eq!(*digest, a.digest, "{source}, Len = {}, hash_many", a.bitlen);
    }
    assert_eq!(digests.len(), whole_bytes.len());
}

fn check_files<D: Quilo>() {
    for kind in ["ShortMsgKAT", "LongMsgKAT"] {
        let name = format!("{kind}_{}.txt", D::BITS);
        check::<D>(&name, &kat_file(&name));
    }
    check::<D>("quilo_kat.txt", &independent_answers(D::BITS));
}

#[test]
fn quilo512_known_answers() {
    check_files::<Quilo512>();
}

#[test]
fn quilo768_known_answers() {
    check_files::<Quilo768>();
}

#[test]
fn quilo1024_known_answers() {
    check_files::<Quilo1024>();
}
