#!/usr/bin/env python3
# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""Speed of the quilo module beside libquilo itself and hashlib, in one run.

    python3 benchmarks/python_bench.py [--build build]

Prints the time per call of quilo.quilo_512(data).digest(), of libquilo's
quilo_hash called through ctypes, of hashlib.sha3_512(data).digest() and of
hashlib.sha512(data).digest() at 64 B and 1 MiB, the fastest of several
repetitions, and the two ratios the module is held to: at 1 MiB against
libquilo (the module's overhead, within 5%), at 64 B against SHA3-512 (at
most 1.5x). ctypes costs about a microsecond a call, so libquilo's figure at
64 B is the ctypes overhead more than the hash; at 1 MiB it is negligible.
"""

import argparse
import ctypes
import hashlib
import os
import sys
import timeit


def calls_per_run(fn, seconds):
    """How many calls of fn take about `seconds`."""
    number = 1
    while True:
        elapsed = timeit.timeit(fn, number=number)
        if elapsed >= seconds / 5:
            return max(1, round(number * seconds / elapsed))
        number *= 2


def fastest_per_call(cases, seconds, repeat):
    """The fastest time of one call of each case. The cases take turns, run
    by run, so that a change in the machine's load touches all of them
    alike and their ratios hold."""
    numbers = {name: calls_per_run(fn, seconds) for name, fn in cases.items()}
    best = {name: float("inf") for name in cases}
    for _ in range(repeat):
        for name, fn in cases.items():
            best[name] = min(best[name], timeit.timeit(fn, number=numbers[name]) / numbers[name])
    return best


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"),
                        help="the build folder: the module from its python/, libquilo from its lib/")
    parser.add_argument("--seconds", type=float, default=0.1, help="length of one run of a case")
    parser.add_argument("--repeat", type=int, default=15, help="runs of each case")
    args = parser.parse_args()

    # The module of that build, as the tests load it.
    sys.path.insert(0, os.path.join(args.build, "python"))
    import quilo

    lib = ctypes.CDLL(os.path.join(args.build, "lib", "libquilo.so"))
    lib.quilo_hash.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]
    lib.quilo_hash.restype = ctypes.c_int32
    out = ctypes.create_string_buffer(64)

    print(f"Python {sys.version.split()[0]}, libquilo engine {quilo.engine()}; "
          f"fastest of {args.repeat} repetitions")
    print(f"{'':34}{'64 B':>20}{'1 MiB':>24}")
    results = {}
    for size in (64, 1 << 20):
        data = bytes(i * 7 % 251 for i in range(size))
        assert quilo.quilo_512(data).digest() == (lib.quilo_hash(512, data, size, out), out.raw)[1]
        cases = {
            "quilo.quilo_512(data).digest()": lambda: quilo.quilo_512(data).digest(),
            "libquilo quilo_hash (ctypes)": lambda: lib.quilo_hash(512, data, size, out),
            "hashlib.sha3_512(data).digest()": lambda: hashlib.sha3_512(data).digest(),
            "hashlib.sha512(data).digest()": lambda: hashlib.sha512(data).digest(),
        }
        for name, t in fastest_per_call(cases, args.seconds, args.repeat).items():
            results[name, size] = t
    for name in cases:
        cells = []
        for size in (64, 1 << 20):
            t = results[name, size]
            cells.append(f"{t * 1e6:10.2f} us {size / t / 1e6:7.1f} MB/s")
        print(f"{name:34}{cells[0]:>20}  {cells[1]:>22}")

    module, lib_time = results["quilo.quilo_512(data).digest()", 1 << 20], results[
        "libquilo quilo_hash (ctypes)", 1 << 20]
    small, sha3 = results["quilo.quilo_512(data).digest()", 64], results[
        "hashlib.sha3_512(data).digest()", 64]
    print()
    print(f"1 MiB: module / libquilo = {module / lib_time:.3f} (goal: at most 1.05)")
    print(f"64 B:  module / hashlib.sha3_512 = {small / sha3:.3f} (goal: at most 1.5)")
    print(f"1 MiB: module / hashlib.sha3_512 = {module / results['hashlib.sha3_512(data).digest()', 1 << 20]:.3f}, "
          f"module / hashlib.sha512 = {module / results['hashlib.sha512(data).digest()', 1 << 20]:.3f}")


if __name__ == "__main__":
    main()
