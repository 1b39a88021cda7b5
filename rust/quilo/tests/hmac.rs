// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

//! QUILO-HMAC against the OpenSSL provider's answers (the JavaScript
//! package's fixture, made by the provider over libquilo), for keys and
//! messages at the block's boundaries.

use hmac::SimpleHmac;
use quilo::digest::core_api::BlockSizeUser;
use quilo::digest::KeyInit;
use quilo::{Digest, HmacQuilo1024, HmacQuilo512, HmacQuilo768, Mac, Quilo512, Quilo768};

struct Answer {
    bits: usize,
    key: Vec<u8>,
    message: Vec<u8>,
    mac: Vec<u8>,
}

/// Key and message byte i is i * 7 + 1 (mod 256), as make-hmac.sh writes them.
fn pattern(len: usize) -> Vec<u8> {
    (0..len).map(|i| (i * 7 + 1) as u8).collect()
}

/// The value of `"field": value` on a line of the fixture (one object a line).
fn field<'a>(line: &'a str, name: &str) -> &'a str {
    let start = line.find(&format!("\"{name}\": ")).unwrap() + name.len() + 4;
    line[start..]
        .split([',', '}'])
        .next()
        .unwrap()
        .trim()
        .trim_matches('"')
}

fn answers() -> Vec<Answer> {
    let path = concat!(
        env!("CARGO_MANIFEST_DIR"),
        "/../../js/test/fixtures/hmac.json"
    );
    let text = std::fs::read_to_string(path).unwrap();
    let answers: Vec<Answer> = text
        .lines()
        .filter(|line| line.contains("\"name\""))
        .map(|line| Answer {
            bits: field(line, "name")
                .strip_prefix("quilo-")
                .unwrap()
                .parse()
                .unwrap(),
            key: pattern(field(line, "keyBytes").parse().unwrap()),
            message: pattern(field(line, "msgBytes").parse().unwrap()),
            mac: hex::decode(field(line, "mac")).unwrap(),
        })
        .collect();
    assert_eq!(answers.len(), 72);
    answers
}

/// Through `Mac`, with the message in two pieces; then the check of the tag,
/// which must also refuse it with one bit changed.
fn check<M: Mac + KeyInit + Clone>(a: &Answer) {
    let what = format!(
        "Quilo-{}, key {} bytes, message {} bytes",
        a.bits,
        a.key.len(),
        a.message.len()
    );
    let mut mac = <M as Mac>::new_from_slice(&a.key).unwrap();
    let keyed = mac.clone();
    let (head, tail) = a.message.split_at(a.message.len() / 3);
    mac.update(head);
    mac.update(tail);
    assert_eq!(mac.finalize().into_bytes().to_vec(), a.mac, "{what}");

    let mut bad = a.mac.clone();
    bad[a.mac.len() - 1] ^= 1;
    assert!(
        keyed
            .clone()
            .chain_update(&a.message)
            .verify_slice(&a.mac)
            .is_ok(),
        "{what}"
    );
    assert!(
        keyed.chain_update(&a.message).verify_slice(&bad).is_err(),
        "{what}"
    );
}

#[test]
fn macs_are_the_providers() {
    for a in answers() {
        match a.bits {
            512 => check::<HmacQuilo512>(&a),
            768 => check::<HmacQuilo768>(&a),
            1024 => check::<HmacQuilo1024>(&a),
            _ => panic!("unknown length {}", a.bits),
        }
    }
}

/// Where the hashed long key fits the block (Quilo-512 and -768), QUILO-HMAC
/// is RustCrypto's generic HMAC over the hashers: this holds only if their
/// block size and digest traits are right.
#[test]
fn generic_hmac_over_the_hashers_agrees() {
    fn simple<D: Digest + BlockSizeUser>(a: &Answer) -> Vec<u8> {
        let mac = <SimpleHmac<D> as Mac>::new_from_slice(&a.key).unwrap();
        mac.chain_update(&a.message)
            .finalize()
            .into_bytes()
            .to_vec()
    }
    for a in answers() {
        match a.bits {
            512 => assert_eq!(simple::<Quilo512>(&a), a.mac),
            768 => assert_eq!(simple::<Quilo768>(&a), a.mac),
            _ => {}
        }
    }
}

#[test]
fn a_block_sized_key_through_new_is_the_same_key() {
    let key = pattern(64);
    let by_slice = <HmacQuilo1024 as Mac>::new_from_slice(&key)
        .unwrap()
        .chain_update(b"m")
        .finalize();
    let by_array = <HmacQuilo1024 as KeyInit>::new(key.as_slice().into())
        .chain_update(b"m")
        .finalize();
    assert_eq!(by_slice.into_bytes(), by_array.into_bytes());
}
