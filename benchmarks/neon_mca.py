#!/usr/bin/env python3
# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""Cycles per round of libquilo's AArch64 engines, as llvm-mca models them.

There is no ARM hardware to time on, so this compiles each engine for
AArch64, takes the body of its 40-round loop from the assembly (one
iteration is one round; loops inside it are replicated by their trip count,
since llvm-mca does not follow branches), and runs llvm-mca-19 on it for
Neoverse-N1, -V1, -V2 and Cortex-A72. It prints cycles per round and per
permutation (the state's loads and stores around the 40 rounds left out),
each engine's instruction mix per round, and its cycles relative to the
baseline: the portable engine as clang 14 builds it at -O2.

    benchmarks/neon_mca.py > benchmarks/neon_mca.txt
"""
import collections
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGET = ["--target=aarch64-linux-gnu", "-std=c++17", "-S", "-o", "-",
          "-I" + os.path.join(ROOT, "libquilo"), "-I" + os.path.join(ROOT, "include"),
          "-I" + os.path.join(ROOT, "fast")]
CORES = ["neoverse-n1", "neoverse-v1", "neoverse-v2", "cortex-a72"]

# name, compiler, flags, source, the function holding the 40-round loop,
# cores it runs on
ENGINES = [
    ("portable (baseline)", "clang++-14", ["-O2"], "engine_portable.cpp", "p40", CORES),
    ("neon", "clang++-19", ["-O3"], "engine_neon.cpp", "permute", CORES),
    ("neon-sha3", "clang++-19", ["-O3", "-march=armv8.2-a+sha3"], "engine_neon_sha3.cpp", "permute",
     ["neoverse-v1", "neoverse-v2"]),
]


def compile_asm(compiler, flags, source):
    cmd = [compiler] + TARGET + flags + [os.path.join(ROOT, "libquilo", source)]
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.splitlines()


def function_lines(asm, name_part):
    """The lines of the first function whose symbol contains name_part."""
    start = next(i for i, l in enumerate(asm) if re.match(r"^[\w.$]*%s[\w.$]*:" % name_part, l))
    end = next(i for i in range(start + 1, len(asm)) if asm[i].strip().startswith(".Lfunc_end"))
    return asm[start:end]


def is_instruction(line):
    s = line.strip()
    return s and not s.startswith(("//", ".", "#")) and not s.endswith(":")


def loop_ranges(lines):
    """(label index, back-branch index) of every loop, found by its back branch."""
    labels = {l.split(":")[0]: i for i, l in enumerate(lines) if re.match(r"^\.LBB\w+:", l)}
    loops = []
    for i, l in enumerate(lines):
        m = re.match(r"^\s+(b|b\.\w+|cbnz|cbz)\s+(?:\w+,\s*)?(\.LBB\w+)", l)
        if m and m.group(2) in labels and labels[m.group(2)] < i:
            loops.append((labels[m.group(2)], i))
    return loops


def trip_count(body):
    """Trips of an inner loop counting a register from 0 by a step to a bound."""
    adds = {m.group(1): int(m.group(2)) for m in
            (re.match(r"^\s+add\s+(x\d+), \1, #(\d+)$", l) for l in body) if m}
    for l in body:
        m = re.match(r"^\s+cmp\s+(x\d+), #(\d+)$", l)
        if m and m.group(1) in adds:
            return int(m.group(2)) // adds[m.group(1)]
    raise SystemExit("cannot tell the trip count of an inner loop")


def one_round(asm, function):
    """The instructions of one round: the outermost loop of `function`, with
    the loops inside it written out as many times as they run."""
    lines = function_lines(asm, function)
    loops = loop_ranges(lines)
    outer = max(loops, key=lambda r: r[1] - r[0])
    inner = sorted(r for r in loops if r != outer and outer[0] <= r[0] and r[1] <= outer[1])
    out, i = [], outer[0]
    for lo, hi in inner:
        out += [l for l in lines[i:lo] if is_instruction(l)]
        body = [l for l in lines[lo:hi + 1] if is_instruction(l)]
        out += body * trip_count(body)
        i = hi + 1
    out += [l for l in lines[i:outer[1] + 1] if is_instruction(l)]
    return out


def mca_cycles(instructions, core, attrs):
    with tempfile.NamedTemporaryFile("w", suffix=".s", delete=False) as f:
        f.write("\n".join(instructions) + "\n")
    try:
        cmd = ["llvm-mca-19", "-mtriple=aarch64-linux-gnu", "-mcpu=" + core, "-iterations=100"]
        if attrs:
            cmd.append("-mattr=" + attrs)
        report = subprocess.run(cmd + [f.name], check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(f.name)
    total = int(re.search(r"Total Cycles:\s+(\d+)", report).group(1))
    return total / 100.0


def mix(instructions):
    counts = collections.Counter(l.split()[0] for l in instructions)
    memory = sum(n for op, n in counts.items() if op.startswith(("ld", "st")))
    top = ", ".join("%d %s" % (n, op) for op, n in counts.most_common()
                    if not op.startswith(("ld", "st")))
    return "%d instructions: %s; %d loads/stores" % (len(instructions), top, memory)


def main():
    rounds = {}
    for name, compiler, flags, source, function, cores in ENGINES:
        rounds[name] = (one_round(compile_asm(compiler, flags, source), function), cores,
                        "+sha3" if "sha3" in name else "")
    base = {core: mca_cycles(rounds[ENGINES[0][0]][0], core, "") for core in CORES}
    print("llvm-mca-19 (-iterations=100) on one round of each engine's 40-round loop;")
    print("per permutation = 40 rounds. Baseline: the portable engine, clang 14 -O2.")
    print()
    print("%-20s %-12s %9s %9s %9s" % ("engine", "core", "cyc/round", "cyc/perm", "x base"))
    for name, (body, cores, attrs) in rounds.items():
        for core in cores:
            c = base[core] if name == ENGINES[0][0] else mca_cycles(body, core, attrs)
            print("%-20s %-12s %9.1f %9.0f %9.2f" % (name, core, c, 40 * c, c / base[core]))
    print()
    print("Instruction mix per round:")
    for name, (body, _, _) in rounds.items():
        print("  %-20s %s" % (name, mix(body)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
