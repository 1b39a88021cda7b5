#!/bin/sh
# Installs the build into a scratch prefix and builds a small consumer
# against it twice, through pkg-config and through find_package(Quilo); each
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

runs_here() {  # the vector libraries need AVX2
    [ "$1" = quilo_ref ] || grep -qw avx2 /proc/cpuinfo
}

for header in quilo.h quilo_fast.h quilo_bench.h; do
    [ -f "$prefix/include/$header" ] || fail "include/$header not installed"
done

# The installed tool finds its libraries in the installed tree, also after
# the tree has moved.
mv "$prefix" "$scratch/moved"
prefix=$scratch/moved
expected=$(printf abc | "$prefix/bin/quilosum" --impl ref --no-names) || fail "installed quilosum failed"
[ ${#expected} -eq 128 ] || fail "installed quilosum printed '$expected'"

libdir=$(find "$prefix" -name libquilo_ref.so.1 -exec dirname {} \;)
for lib in $libs; do
    [ -e "$libdir/lib$lib.so.1" ] || fail "lib$lib.so.1 not installed"
    if runs_here "$lib"; then
        got=$(printf abc | "$prefix/bin/quilosum" --impl "${lib#quilo_}" --no-names)
        [ "$got" = "$expected" ] || fail "installed quilosum --impl ${lib#quilo_}: $got"
    fi
done

# pkg-config: quilo.pc is the reference library; each library has its own.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
for lib in $libs; do
    defs=
    [ "$lib" = quilo_fast ] && defs=-DCONSUMER_FAST
    for pc in $([ "$lib" = quilo_ref ] && echo quilo quilo_ref || echo "$lib"); do
        # shellcheck disable=SC2046
        cc $defs -o "$scratch/pc_$pc" "$source/consumer.c" $(pkg-config --cflags --libs "$pc") \
            -Wl,-rpath,"$(pkg-config --variable=libdir "$pc")" || fail "pkg-config build against $pc.pc"
        if runs_here "$lib"; then
            got=$("$scratch/pc_$pc") || fail "pkg-config consumer of $pc failed"
            [ "$got" = "$expected" ] || fail "pkg-config consumer of $pc printed $got"
        fi
    done
done

# CMake: find_package(Quilo) and the imported targets.
"$cmake" -S "$source" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/configure.log" ||
    { cat "$scratch/configure.log"; fail "find_package(Quilo)"; }
"$cmake" --build "$scratch/consumer" >"$scratch/build.log" || { cat "$scratch/build.log"; fail "CMake consumer build"; }
for lib in $libs; do
    exe=$scratch/consumer/consumer_${lib#quilo_}
    [ -x "$exe" ] || fail "Quilo::$lib not exported"
    if runs_here "$lib"; then
        got=$("$exe") || fail "CMake consumer of Quilo::$lib failed"
        [ "$got" = "$expected" ] || fail "CMake consumer of Quilo::$lib printed $got"
    fi
done
echo "installed tree, pkg-config and CMake consumers agree: $expected"
