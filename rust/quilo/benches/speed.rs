// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

//! The crate's speed against libquilo's C entry points on the same engine, in
//! one process, beside the RustCrypto SHA-512 and SHA3-512: one call
//! (`quilo_hash`) and streamed (init, one update, final), each side by side.
//!
//!     cargo --config debian-registry.toml bench --offline -p quilo
//!
//! Times are the thread's processor time, so that other processes on a
//! shared machine count less. Each repetition times every case once, in
//! turn, so that a change of load touches both sides of a ratio alike; a
//! ratio is Rust's time over C's in the same repetition, and the table gives
//! the median over repetitions.
//! QUILO_ENGINE=<name> picks the engine; QUILO_BENCH_REPS the repetitions.

use std::time::Duration;

use quilo::{Digest, Quilo1024, Quilo512, Quilo768};

const SIZES: [(usize, &str); 2] = [(64, "64 B"), (1 << 20, "1 MiB")];
/// Each timed batch runs about this long.
const BATCH: Duration = Duration::from_millis(5);

/// One thing to time: hashes `data` and folds the digest into the result,
/// so that no call can be dropped as unused.
type Case = Box<dyn Fn(&[u8]) -> u8>;

fn c_hash(bits: i32) -> Case {
    Box::new(move |data: &[u8]| {
        let mut out = [0u8; quilo_sys::QUILO_MAX_DIGEST_BYTES];
        // SAFETY: data is a live slice, and out holds the longest digest.
        let status = unsafe {
            quilo_sys::quilo_hash(bits, data.as_ptr().cast(), data.len(), out.as_mut_ptr())
        };
        assert_eq!(status, quilo_sys::QUILO_OK);
        out[0]
    })
}

fn c_stream(bits: i32) -> Case {
    Box::new(move |data: &[u8]| {
        let mut h = quilo_sys::quilo_hasher::zeroed();
        let mut out = [0u8; quilo_sys::QUILO_MAX_DIGEST_BYTES];
        // SAFETY: h is a hasher of ours, data a live slice, and out holds the
        // longest digest.
        let status = unsafe {
            quilo_sys::quilo_hasher_init(&mut h, bits)
                | quilo_sys::quilo_hasher_update(&mut h, data.as_ptr().cast(), data.len())
                | quilo_sys::quilo_hasher_final(&mut h, out.as_mut_ptr())
        };
        assert_eq!(status, quilo_sys::QUILO_OK);
        out[0]
    })
}

/// Rust's streaming: what any code generic over `Digest` runs.
fn rust_stream<D: Digest>() -> Case {
    Box::new(|data: &[u8]| {
        let mut hasher = D::new();
        hasher.update(data);
        hasher.finalize()[0]
    })
}

/// The thread's processor time in nanoseconds: on a shared machine the time
/// other processes take the processor away does not count.
fn cpu_ns() -> f64 {
    let mut t = libc::timespec {
        tv_sec: 0,
        tv_nsec: 0,
    };
    // SAFETY: t is a timespec of ours for the call to fill.
    let status = unsafe { libc::clock_gettime(libc::CLOCK_THREAD_CPUTIME_ID, &mut t) };
    assert_eq!(status, 0);
    t.tv_sec as f64 * 1e9 + t.tv_nsec as f64
}

/// Nanoseconds per call of `case` over one batch of `iterations` calls; the
/// first byte changes every call.
fn time(case: &Case, data: &mut [u8], iterations: u32, sink: &mut u8) -> f64 {
    let start = cpu_ns();
    for i in 0..iterations {
        data[0] = i as u8;
        *sink ^= case(data);
    }
    (cpu_ns() - start) / f64::from(iterations)
}

fn median(mut values: Vec<f64>) -> f64 {
    values.sort_by(|a, b| a.partial_cmp(b).unwrap());
    values[values.len() / 2]
}

fn main() {
    let reps: usize = std::env::var("QUILO_BENCH_REPS")
        .ok()
        .and_then(|v| v.parse().ok())
        .unwrap_or(21);
    // cargo bench passes --bench; `cargo test --benches` does not, and gets
    // one repetition, as a quick check that the benchmark runs.
    let reps = if std::env::args().any(|a| a == "--bench") {
        reps
    } else {
        1
    };
    // Each Rust row follows the C row it is compared with.
    let cases: Vec<(&str, Case)> = vec![
        ("Quilo-512, one call: C `quilo_hash`", c_hash(512)),
        (
            "Quilo-512, one call: Rust `Quilo512::digest`",
            Box::new(|d: &[u8]| Quilo512::digest(d)[0]),
        ),
        ("Quilo-512, streamed: C init, update, final", c_stream(512)),
        (
            "Quilo-512, streamed: Rust new, update, finalize",
            rust_stream::<Quilo512>(),
        ),
        ("Quilo-768, one call: C `quilo_hash`", c_hash(768)),
        (
            "Quilo-768, one call: Rust `Quilo768::digest`",
            Box::new(|d: &[u8]| Quilo768::digest(d)[0]),
        ),
        ("Quilo-768, streamed: C init, update, final", c_stream(768)),
        (
            "Quilo-768, streamed: Rust new, update, finalize",
            rust_stream::<Quilo768>(),
        ),
        ("Quilo-1024, one call: C `quilo_hash`", c_hash(1024)),
        (
            "Quilo-1024, one call: Rust `Quilo1024::digest`",
            Box::new(|d: &[u8]| Quilo1024::digest(d)[0]),
        ),
        (
            "Quilo-1024, streamed: C init, update, final",
            c_stream(1024),
        ),
        (
            "Quilo-1024, streamed: Rust new, update, finalize",
            rust_stream::<Quilo1024>(),
        ),
        ("SHA-512, Rust `sha2`", rust_stream::<sha2::Sha512>()),
        ("SHA3-512, Rust `sha3`", rust_stream::<sha3::Sha3_512>()),
    ];
    let mut sink = 0u8;
    // times[size][case][rep], in nanoseconds per call.
    let mut times = vec![vec![Vec::new(); cases.len()]; SIZES.len()];
    for (s, &(size, _)) in SIZES.iter().enumerate() {
        let mut data: Vec<u8> = (0..size).map(|i| (i * 7 + 1) as u8).collect();
        let iterations: Vec<u32> = cases
            .iter()
            .map(|(_, case)| {
                let once = time(case, &mut data, 1, &mut sink).max(1.0);
                (BATCH.as_nanos() as f64 / once).clamp(1.0, 1e6) as u32
            })
            .collect();
        for _ in 0..reps {
            for (c, (_, case)) in cases.iter().enumerate() {
                times[s][c].push(time(case, &mut data, iterations[c], &mut sink));
            }
        }
    }

    println!(
        "engine {}, {reps} repetitions (sink {sink})",
        quilo::engine()
    );
    println!();
    print!("| |");
    for (_, name) in SIZES {
        print!(" {name} |");
    }
    println!();
    println!("|---|{}", "---|".repeat(SIZES.len()));
    for (c, (name, _)) in cases.iter().enumerate() {
        print!("| {name} |");
        for (s, &(size, _)) in SIZES.iter().enumerate() {
            let ns = median(times[s][c].clone());
            print!(" {:.0} MB/s", size as f64 / ns * 1e3);
            // Rust rows follow their C row: give Rust's time over C's.
            if name.contains(": Rust") {
                let ratios = times[s][c]
                    .iter()
                    .zip(&times[s][c - 1])
                    .map(|(r, c)| r / c)
                    .collect();
                print!(", {:.3}x C", median(ratios));
            }
            print!(" |");
        }
        println!();
    }
}
