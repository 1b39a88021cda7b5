// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

//! Builds libquilo from the Quilo source tree this crate sits in, through
//! the project's own CMake files, so that the engines, the files each is
//! built from and their instruction-set flags are exactly those of every
//! other build; or, with QUILO_SYSTEM=1, links the installed libquilo found
//! by pkg-config.

use std::env;
use std::path::PathBuf;
use std::process::Command;

fn main() {
    println!("cargo:rerun-if-env-changed=QUILO_SYSTEM");
    let system = env::var("QUILO_SYSTEM").map_or(false, |v| !v.is_empty() && v != "0");
    if system {
        link_installed();
    } else {
        build_from_tree();
    }
}

fn link_installed() {
    match pkg_config::Config::new()
        .atleast_version("1")
        .probe("quilo")
    {
        Ok(lib) => {
            for dir in lib.include_paths {
                println!("cargo:include={}", dir.display());
            }
        }
        Err(e) => panic!(
            "QUILO_SYSTEM is set, but pkg-config finds no installed libquilo ({e}); \
             install it (Debian: libquilo-dev) or unset QUILO_SYSTEM to build it from the tree"
        ),
    }
}

fn build_from_tree() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap());
    let root = manifest.join("../..");
    if !root.join("libquilo/CMakeLists.txt").is_file() {
        panic!(
            "no Quilo source tree at {}: build quilo-sys inside the Quilo sources, \
             or set QUILO_SYSTEM=1 to link an installed libquilo",
            root.display()
        );
    }
    let root = root.canonicalize().unwrap();
    for path in ["CMakeLists.txt", "libquilo", "fast", "include"] {
        println!("cargo:rerun-if-changed={}", root.join(path).display());
    }
    println!("cargo:rerun-if-env-changed=CXX");
    println!("cargo:rerun-if-env-changed=CMAKE");

    let build = PathBuf::from(env::var_os("OUT_DIR").unwrap()).join("libquilo");
    let mut configure = cmake();
    configure
        .arg("-S")
        .arg(&root)
        .arg("-B")
        .arg(&build)
        .arg("-DQUILO_LIBQUILO_ONLY=ON")
        .arg("-DCMAKE_BUILD_TYPE=Release");
    // CMake chooses the compiler of a native build as the project's other
    // builds do; for another target it takes the cross compiler cc names.
    if env::var("TARGET").unwrap() != env::var("HOST").unwrap() {
        let compiler = cc::Build::new().cpp(true).get_compiler();
        let arch = env::var("CARGO_CFG_TARGET_ARCH").unwrap();
        let os = match env::var("CARGO_CFG_TARGET_OS").unwrap().as_str() {
            "linux" | "android" => "Linux".to_string(),
            "macos" => "Darwin".to_string(),
            other => other.to_string(),
        };
        configure
            .arg(format!("-DCMAKE_SYSTEM_NAME={os}"))
            .arg(format!("-DCMAKE_SYSTEM_PROCESSOR={arch}"))
            .arg(format!(
                "-DCMAKE_CXX_COMPILER={}",
                compiler.path().display()
            ));
    }
    run(&mut configure);

    let jobs = env::var("NUM_JOBS").unwrap_or_else(|_| "1".to_string());
    run(cmake()
        .arg("--build")
        .arg(&build)
        .args(["--target", "quilo_core", "--parallel", &jobs]));

    // The static core holds every engine; its objects need only the C
    // library (built without exceptions or RTTI, they use no C++ runtime).
    println!(
        "cargo:rustc-link-search=native={}",
        build.join("lib/static").display()
    );
    println!("cargo:rustc-link-lib=static=quilo_core");
    println!("cargo:include={}", root.join("include").display());
}

fn cmake() -> Command {
    Command::new(env::var_os("CMAKE").unwrap_or_else(|| "cmake".into()))
}

fn run(command: &mut Command) {
    let status = command.status().unwrap_or_else(|e| {
        panic!(
            "cannot run {:?} ({e}): building libquilo needs CMake",
            command.get_program()
        )
    });
    if !status.success() {
        panic!("{command:?} failed with {status}");
    }
}
