#!/bin/sh
# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors
# Installs the build into a scratch prefix and builds small consumers
# against it twice, through pkg-config and through find_package(Quilo): one
# of CryptHash per library, and a C and a C++ one of libquilo. Each
# consumer, and the installed quilosum, must print the same digest.
#
#   install_test.sh CMAKE BUILD_DIR CONSUMER_SOURCE LIBRARIES...
set -eu
cmake=$1 build=$2 source=$3
shift 3
libs=$*

scratch=$(mktemp -d /tmp/quilo-install.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log"

fail() {
    echo "install test: $*" >&2
    exit 1
}

runs_here() {  # the vector libraries need AVX2; libquilo runs anywhere
    case $1 in
    quilo_fast | quilo_bench) grep -qw avx2 /proc/cpuinfo ;;
    *) true ;;
    esac
}

for header in quilo.h quilo_fast.h quilo_bench.h quilo_hasher.h quilo_hasher.hpp; do
    [ -f "$prefix/include/$header" ] || fail "include/$header not installed"
done

# The installed tool finds its libraries in the installed tree, also after
# the tree has moved.
mv "$prefix" "$scratch/moved"
prefix=$scratch/moved
expected=$(printf abc | "$prefix/bin/quilosum" --impl ref --no-names) || fail "installed quilosum failed"
[ ${#expected} -eq 128 ] || fail "installed quilosum printed '$expected'"
got=$(printf abc | "$prefix/bin/quilosum" --no-names) || fail "installed quilosum on libquilo failed"
[ "$got" = "$expected" ] || fail "installed quilosum on libquilo: $got"

libdir=$(find "$prefix" -name libquilo.so.1 -exec dirname {} \;)
[ -n "$libdir" ] || fail "libquilo.so.1 not installed"
for lib in $libs; do
    [ -e "$libdir/lib$lib.so.1" ] || fail "lib$lib.so.1 not installed"
    if runs_here "$lib"; then
        got=$(printf abc | "$prefix/bin/quilosum" --impl "${lib#quilo_}" --no-names)
        [ "$got" = "$expected" ] || fail "installed quilosum --impl ${lib#quilo_}: $got"
    fi
done

# pkg-config: each of the three libraries has its own file.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
for lib in $libs; do
    defs=
    [ "$lib" = quilo_fast ] && defs=-DCONSUMER_FAST
    # shellcheck disable=SC2046
    cc $defs -o "$scratch/pc_$lib" "$source/consumer.c" $(pkg-config --cflags --libs "$lib") \
        -Wl,-rpath,"$libdir" || fail "pkg-config build against $lib.pc"
    if runs_here "$lib"; then
        got=$("$scratch/pc_$lib") || fail "pkg-config consumer of $lib failed"
        [ "$got" = "$expected" ] || fail "pkg-config consumer of $lib printed $got"
    fi
done

# libquilo, from C and from C++, through quilo.pc.
# shellcheck disable=SC2046
cc -o "$scratch/pc_quilo" "$source/hasher_consumer.c" $(pkg-config --cflags --libs quilo) \
    -Wl,-rpath,"$libdir" || fail "pkg-config build against quilo.pc"
# shellcheck disable=SC2046
c++ -std=c++17 -o "$scratch/pc_quilo_cxx" "$source/hasher_consumer.cpp" $(pkg-config --cflags --libs quilo) \
    -Wl,-rpath,"$libdir" || fail "pkg-config C++ build against quilo.pc"
for exe in pc_quilo pc_quilo_cxx; do
    got=$("$scratch/$exe") || fail "$exe failed"
    [ "$got" = "$expected" ] || fail "$exe printed $got"
done

# CMake: find_package(Quilo) and the imported targets.
"$cmake" -S "$source" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/configure.log" ||
    { cat "$scratch/configure.log"; fail "find_package(Quilo)"; }
"$cmake" --build "$scratch/consumer" >"$scratch/build.log" || { cat "$scratch/build.log"; fail "CMake consumer build"; }
for lib in quilo quilo_cxx $libs; do
    exe=$scratch/consumer/consumer_${lib#quilo_}
    case $lib in quilo | quilo_cxx) exe=$scratch/consumer/consumer_$lib ;; esac
    [ -x "$exe" ] || fail "Quilo::$lib not exported"
    if runs_here "$lib"; then
        got=$("$exe") || fail "CMake consumer of Quilo::$lib failed"
        [ "$got" = "$expected" ] || fail "CMake consumer of Quilo::$lib printed $got"
    fi
done
# A system prefix gets plain paths in the .pc files (pkg-config then drops
# the system ones), not ones through the .pc file's own folder.
for system in /usr /usr/local; do
    destdir=$scratch/destdir$system
    DESTDIR=$destdir "$cmake" --install "$build" --prefix "$system" --component Development >/dev/null
    pc=$(find "$destdir" -name quilo.pc)
    [ -n "$pc" ] || fail "no quilo.pc under DESTDIR for $system"
    got=$(PKG_CONFIG_PATH=${pc%/*} pkg-config --variable=includedir quilo)
    [ "$got" = "$system/include" ] || fail "quilo.pc installed for $system: includedir $got"
done

# Without the three libraries' targets (libquilo-dev alone), a required
# component of theirs fails with the package that brings it.
alone=$scratch/alone
cp -a "$prefix" "$alone"
rm -f "$alone"/lib*/cmake/Quilo/QuiloLibraryTargets*.cmake
mkdir "$scratch/component"
cat >"$scratch/component/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(component NONE)
find_package(quilo REQUIRED COMPONENTS quilo_fast)
CMAKE
if "$cmake" -S "$scratch/component" -B "$scratch/component/build" -DCMAKE_PREFIX_PATH="$alone" \
    >"$scratch/component.log" 2>&1; then
    fail "find_package(quilo COMPONENTS quilo_fast) succeeded without the library's targets"
fi
grep -q "libquilo-evaluation" "$scratch/component.log" ||
    { cat "$scratch/component.log"; fail "find_package(quilo COMPONENTS quilo_fast) does not name libquilo-evaluation"; }

echo "installed tree, pkg-config and CMake consumers agree: $expected"
