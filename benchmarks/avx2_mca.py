#!/usr/bin/env python3
# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors
"""llvm-mca-19 cycles per round of the avx2 engine's permutation loop, as each
build compiled it, beside the copying round that avx2_round_compare keeps as
its reference: a model, not a measurement.

    benchmarks/avx2_mca.py BUILD_DIR [BUILD_DIR ...]

Reads each build's engine_avx2.cpp.o and avx2_copying_engine.cpp.o, takes
the first loop of `permute` that holds a whole round (at least 20 vpshufb),
and prints its instructions, vector memory operations and modelled cycles
per round for Intel and AMD cores. A round whose loops the compiler left
rolled inside it is reported as such: llvm-mca models straight code only.
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

CPUS = ["skylake", "icelake-server", "alderlake", "znver3", "znver4", "znver5"]
OBJECTS = {
    "engine": "libquilo/CMakeFiles/quilo_core.dir/engine_avx2.cpp.o",
    "copying round": "benchmarks/CMakeFiles/avx2_copying_engine.dir/avx2_copying_engine.cpp.o",
}
ITERATIONS = 200
SHUFFLES_PER_ROUND = 34  # 20 S-layer lookups and 14 word-move shuffles, at least


def instructions(obj, function):
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-C", str(obj)],
                         capture_output=True, text=True, check=True).stdout
    rows, name = [], None
    for line in out.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if m:
            name = m.group(1)
            continue
        m = re.match(r"^\s+([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
        if m and name is not None and name.startswith(function):
            rows.append((int(m.group(1), 16), m.group(2), m.group(3)))
    return rows


def round_loop(rows):
    """The first backward branch's body that holds a whole round, or None."""
    for addr, op, args in rows:
        m = re.match(r"([0-9a-f]+)", args)
        if op.startswith("j") and op != "jmp" and m and int(m.group(1), 16) < addr:
            body = [r for r in rows if int(m.group(1), 16) <= r[0] <= addr]
            if sum(1 for r in body if r[1] == "vpshufb") >= 20:
                return body
    return None


def model(body):
    asm = []
    for _, op, args in body:
        if not op.startswith("j"):
            asm.append(f"{op} {re.sub(r'<[^>]*>', '', args.split('#')[0]).strip()}")
    rounds = max(1, round(sum(1 for r in body if r[1] == "vpshufb") / SHUFFLES_PER_ROUND))
    memory = sum(1 for _, op, args in body if op.startswith("v") and "(" in args)
    with tempfile.NamedTemporaryFile("w", suffix=".s") as f:
        f.write("\n".join(asm) + "\n")
        f.flush()
        cycles = []
        for cpu in CPUS:
            out = subprocess.run(["llvm-mca-19", f"-mcpu={cpu}", f"-iterations={ITERATIONS}", f.name],
                                 capture_output=True, text=True, check=True).stdout
            total = int(re.search(r"Total Cycles:\s+(\d+)", out).group(1))
            cycles.append(total / ITERATIONS / rounds)
    return len(asm) / rounds, memory / rounds, cycles


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    print("llvm-mca-19 cycles per round (model), permute's round loop")
    print(f"{'build':24} {'code':14} {'insns':>6} {'mem':>5} " + " ".join(f"{c:>14}" for c in CPUS))
    for build in sys.argv[1:]:
        for label, path in OBJECTS.items():
            body = round_loop(instructions(Path(build) / path, "(anonymous namespace)::permute"))
            if body is None:
                print(f"{build:24} {label:14} the round's own loops left rolled: not modelled")
                continue
            insns, memory, cycles = model(body)
            print(f"{build:24} {label:14} {insns:6.1f} {memory:5.1f} " + " ".join(f"{c:14.1f}" for c in cycles))


if __name__ == "__main__":
    main()
