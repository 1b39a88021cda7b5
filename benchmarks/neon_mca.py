#!/usr/bin/env python3
# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

"""Cycles per round of libquilo's AArch64 engines, as llvm-mca models them,
for the code each compiler that builds them makes.

There is no ARM hardware to time on, so this is a model, not a measurement.
For each build in BUILDS (the project's cross build and the Debian
package's flags, with g++ and clang) it configures libquilo with CMake for
AArch64, compiles each engine's source with the exact command CMake gives
it (compile_commands.json), disassembles the object with llvm-objdump-19
and finds every loop that holds a whole S-layer: in the permutation and in
each absorb path, wherever the compiler put one. llvm-mca-19 runs each such
loop (loops inside it written out by their trip count, since llvm-mca does
not follow branches) for Neoverse-N1, -V1, -V2 and Cortex-A72; cycles per
round are the loop's cycles over the rounds one trip runs. The baseline is
the portable engine's round loop as clang 14 builds it at -O2.

    benchmarks/neon_mca.py > benchmarks/neon_mca.txt
    benchmarks/neon_mca.py --check   # fails when a loop exceeds its bound

A loop that calls a function (the state copied by memcpy) fails the check;
in the table its call is counted as a 640-byte copy in ldp/stp pairs.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORES = ["neoverse-n1", "neoverse-v1", "neoverse-v2", "cortex-a72"]
SHORT = {"neoverse-n1": "N1", "neoverse-v1": "V1", "neoverse-v2": "V2", "cortex-a72": "A72"}

# The engines, one row each: name, source in libquilo/, llvm-mca's -mattr,
# the cores it runs on, each with its bound (the most cycles per round it
# may take relative to the baseline's on that core, which --check enforces;
# None: reported only), and the S-box lookups one round makes (TBLs with
# the S-box as their one-register table), by which a loop holding a whole
# S-layer is found and its rounds per trip counted (sve256: 20 TBLs of
# two words each).
ENGINES = [
    ("neon", "engine_neon.cpp", "",
     {"neoverse-n1": 0.67, "neoverse-v1": 0.65, "neoverse-v2": 0.60, "cortex-a72": None}, 40),
    ("neon-sha3", "engine_neon_sha3.cpp", "+sha3", {"neoverse-v1": None, "neoverse-v2": None}, 40),
    ("sve256", "engine_sve256.cpp", "+sve", {"neoverse-v1": 0.45}, 20),
]

# The builds: name, C++ compiler, and the flags: the project's Release
# build type (-O3), or Debian's package flags (build type None with
# dpkg-buildflags for arm64, -O2 and hardening, as debian/rules builds).
# g++ is the project's cross toolchain (cmake/toolchains/aarch64-linux-gnu);
# Debian's clang is clang 14.
BUILDS = [
    ("g++ 12 -O3 (project)", "aarch64-linux-gnu-g++", "project"),
    ("g++ 12 -O2 (Debian)", "aarch64-linux-gnu-g++", "debian"),
    ("clang 14 -O3 (project)", "clang++-14", "project"),
    ("clang 14 -O2 (Debian)", "clang++-14", "debian"),
    ("clang-19 -O3 (project)", "clang++-19", "project"),
]

# The baseline: the portable engine's 40-round loop (p40), clang 14 -O2.
BASELINE = ["clang++-14", "--target=aarch64-linux-gnu", "-std=c++17", "-S", "-o", "-", "-O2",
            "-I" + os.path.join(ROOT, "libquilo"), "-I" + os.path.join(ROOT, "include"),
            "-I" + os.path.join(ROOT, "fast"), os.path.join(ROOT, "libquilo", "engine_portable.cpp")]

BRANCH = re.compile(r"^(b|b\.\w+|cbz|cbnz|tbz|tbnz)$")
COPY_OF_STATE = ["ldp q0, q1, [x1]", "stp q0, q1, [x0]"] * 20  # a call: 640 bytes copied


def run(cmd, **kw):
    done = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if done.returncode:
        raise SystemExit("neon_mca: %s failed:\n%s" % (" ".join(cmd), done.stderr[-3000:]))
    return done.stdout


def debian_flags():
    env = dict(os.environ, DEB_HOST_ARCH="arm64", DEB_BUILD_MAINT_OPTIONS="hardening=+all")
    # debhelper's cmake build passes CPPFLAGS within CXXFLAGS.
    return " ".join(run(["dpkg-buildflags", "--get", v], env=env).strip() for v in ("CXXFLAGS", "CPPFLAGS"))


def configure(build, scratch):
    """Configures libquilo alone for AArch64; returns {source: command}."""
    name, compiler, flags = build
    out = os.path.join(scratch, re.sub(r"\W+", "-", name))
    cmd = ["cmake", "-S", ROOT, "-B", out, "-DQUILO_LIBQUILO_ONLY=ON", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"]
    if compiler.endswith("g++"):
        cmd.append("-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(ROOT, "cmake/toolchains/aarch64-linux-gnu.cmake"))
    else:
        cmd += ["-DCMAKE_SYSTEM_NAME=Linux", "-DCMAKE_SYSTEM_PROCESSOR=aarch64",
                "-DCMAKE_CXX_COMPILER=" + compiler, "-DCMAKE_CXX_COMPILER_TARGET=aarch64-linux-gnu",
                "-DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY"]
    env = dict(os.environ)
    env.pop("CXXFLAGS", None)
    if flags == "debian":
        cmd.append("-DCMAKE_BUILD_TYPE=None")
        env["CXXFLAGS"] = debian_flags()
    else:
        cmd.append("-DCMAKE_BUILD_TYPE=Release")
    run(cmd, env=env)
    with open(os.path.join(out, "compile_commands.json")) as f:
        return {os.path.basename(e["file"]): e for e in json.load(f)}


def compile_object(entry, obj):
    """The build's own command for one source, its output sent to obj."""
    args = shlex.split(entry["command"])
    args[args.index("-o") + 1] = obj
    run(args, cwd=entry["directory"])
    return run(["llvm-objdump-19", "-d", "-r", "--no-show-raw-insn", obj]).splitlines()


def functions(dump):
    """{symbol: [(address, mnemonic, operands, relocation)]} of an objdump -d -r listing."""
    funcs, cur = {}, None
    for line in dump:
        m = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if m:
            cur = funcs.setdefault(m.group(1), [])
            continue
        m = re.match(r"^\s+[0-9a-f]+:\s+R_AARCH64_(\w+)\s+(\S+)", line)
        if m:
            if m.group(1) in ("CALL26", "JUMP26") and cur:
                cur[-1][3] = m.group(2)
            continue
        m = re.match(r"^\s+([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
        if m and cur is not None:
            cur.append([int(m.group(1), 16), m.group(2), m.group(3).split("//")[0].strip(), None])
    return funcs


def loops(code):
    """(first, last) instruction index of every loop, found by its back branch."""
    at = {ins[0]: i for i, ins in enumerate(code)}
    out = []
    for i, (_, op, args, _) in enumerate(code):
        if BRANCH.match(op) and not code[i][3]:  # not a tail call
            m = re.search(r"0x([0-9a-f]+)", args)
            target = at.get(int(m.group(1), 16)) if m else None
            if target is not None and target <= i:
                out.append((target, i))
    return out


def trip_count(body):
    """Trips of an inner loop counting a register by a step to a bound."""
    adds = {}
    for _, op, args, _ in body:
        m = re.match(r"^(x\d+), \1, #(?:0x)?([0-9a-f]+)$", args)
        if op == "add" and m:
            adds[m.group(1)] = int(m.group(2), 16 if "0x" in args else 10)
    for _, op, args, _ in body:
        m = re.match(r"^(x\d+), #(0x[0-9a-f]+|\d+)$", args)
        if op == "cmp" and m and m.group(1) in adds:
            return int(m.group(2), 0) // adds[m.group(1)]
    return None


def written_out(code, loop, all_loops):
    """The instructions of one trip of `loop`, inner loops written out."""
    first, last = loop
    inner = sorted(r for r in all_loops if r != loop and first <= r[0] and r[1] <= last)
    out, i = [], first
    for lo, hi in inner:
        if lo < i:
            continue  # inside an inner loop already written out
        out += code[i:lo]
        body = code[lo:hi + 1]
        trips = trip_count(body)
        if trips is None:
            return None
        out += body * trips
        i = hi + 1
    return out + code[i:last + 1]


def assembly(body):
    """llvm-mca's input: branches aimed at the loop's start, calls as copies."""
    lines = ["0:"]
    for _, op, args, call in body:
        if op == "bl":
            lines += COPY_OF_STATE
        elif BRANCH.match(op):
            lines.append("%s %s" % (op, re.sub(r"0x[0-9a-f]+ <[^>]*>", "0b", args)))
        else:
            lines.append("%s %s" % (op, re.sub(r"\s*<[^>]*>", "", args)))
    return lines


def vector_register(name):
    m = re.match(r"^[vqdszbh](\d+)\b", name.strip())
    return int(m.group(1)) if m else None


def sbox_lookups(body):
    """The table lookups in the S-box: the TBLs whose table register holds
    a value nothing in the loop computed (the S-box, kept, reloaded or
    moved; a word move's table is a state word). Two passes, so that what
    the end of a trip leaves in a register is known at its start."""
    computed, count = set(), 0
    for last in (False, True):
        for _, op, args, _ in body:
            operands = [vector_register(o.strip("{ }")) for o in args.split(",")]
            if last and op == "tbl" and re.search(r"\{\s*[^,}]+\}", args) and operands[1] not in computed:
                count += 1
            if op.startswith("st") or op == "cmp" or BRANCH.match(op):
                continue
            written = operands[:2] if op == "ldp" else operands[:1]
            for r in written:
                if op.startswith("ld") or op == "mov" and operands[1] not in computed:
                    computed.discard(r)
                else:
                    computed.add(r)
    return count


def round_loops(dump, lookups):
    """[(function, instructions of one trip, rounds per trip, calls)] of
    every innermost loop that holds a whole S-layer."""
    found = []
    for name, code in functions(dump).items():
        all_loops = sorted(loops(code), key=lambda r: r[1] - r[0])
        holding = []
        for r in all_loops:  # inner ones first
            if any(r[0] <= q[0] and q[1] <= r[1] for q in holding):
                continue  # an S-layer loop inside: this one is around rounds
            trip = written_out(code, r, all_loops)
            if trip is None:
                if sbox_lookups(code[r[0]:r[1] + 1]) >= lookups:
                    raise SystemExit("neon_mca: %s: an inner loop of unknown trip count" % name)
                continue
            tbl = sbox_lookups(trip)
            if tbl < lookups:
                continue
            if tbl % lookups:
                raise SystemExit("neon_mca: %s: %d lookups in a loop, not whole rounds" % (name, tbl))
            holding.append(r)
            calls = sorted({ins[3] or "?" for ins in trip if ins[1] == "bl"})
            found.append((name, trip, tbl // lookups, calls))
    return found


def mca(lines, core, attrs):
    cmd = ["llvm-mca-19", "-mtriple=aarch64-linux-gnu", "-mcpu=" + core, "-iterations=100"]
    if attrs:
        cmd.append("-mattr=" + attrs)
    done = subprocess.run(cmd, input="\n".join(lines) + "\n", capture_output=True, text=True)
    if done.returncode:
        raise SystemExit("neon_mca: llvm-mca-19 failed:\n" + done.stderr[:2000])
    report = done.stdout
    return int(re.search(r"Total Cycles:\s+(\d+)", report).group(1)) / 100.0


def baseline_round():
    """The portable engine's round: one trip of the 40-round loop of p40 in
    clang 14's assembly, the loops inside it written out."""
    asm = run(BASELINE).splitlines()
    start = next(i for i, l in enumerate(asm) if re.match(r"^[\w.$]*p40[\w.$]*:", l))
    end = next(i for i in range(start + 1, len(asm)) if asm[i].strip().startswith(".Lfunc_end"))
    lines = asm[start:end]
    labels = {l.split(":")[0]: i for i, l in enumerate(lines) if re.match(r"^\.LBB\w+:", l)}
    back = [(labels[m.group(2)], i) for i, l in enumerate(lines)
            for m in [re.match(r"^\s+(b|b\.\w+|cbnz|cbz)\s+(?:\w+,\s*)?(\.LBB\w+)", l)]
            if m and m.group(2) in labels and labels[m.group(2)] < i]
    outer = max(back, key=lambda r: r[1] - r[0])
    inner = sorted(r for r in back if r != outer and outer[0] <= r[0] and r[1] <= outer[1])

    def instructions(part):
        return [l.strip() for l in part if l.strip() and not l.strip().startswith(("//", ".", "#"))
                and not l.strip().endswith(":")]

    out, i = [], outer[0]
    for lo, hi in inner:
        body = instructions(lines[lo:hi + 1])
        trips = trip_count([(0, l.split(None, 1)[0], (l.split(None, 1) + [""])[1], None) for l in body])
        out += instructions(lines[i:lo]) + body * trips
        i = hi + 1
    out += instructions(lines[i:outer[1] + 1])
    return [re.sub(r"\.LBB\w+", "0b", l) for l in ["0:"] + out]


def short_name(symbol):
    # sve256's run<R>: R = 0 is the permutation, else the absorb of R-byte blocks.
    for pattern, name in ((r"absorb\w*ILi(\d+)E", r"absorb \1"), (r"runILm0E", "permutation"),
                          (r"runILm(\d+)E", r"absorb \1"), (r"permute", "permute"),
                          (r"rounds|permutation", "permutation")):
        m = re.search(pattern, symbol)
        if m:
            return m.expand(name)
    return symbol


def measure(build, entries, scratch):
    rows = []
    for engine, source, attrs, bounds, lookups in ENGINES:
        obj = os.path.join(scratch, re.sub(r"\W+", "-", build[0] + source) + ".o")
        for name, body, rounds, calls in round_loops(compile_object(entries[source], obj), lookups):
            lines = assembly(body)
            cycles = {core: mca(lines, core, attrs) / rounds for core in bounds}
            memory = sum(1 for ins in body if ins[1].startswith(("ld", "st"))) / rounds
            rows.append((engine, build[0], short_name(name), rounds, len(body) / rounds, memory, calls,
                         cycles))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="exit 1 when a round loop exceeds its bound")
    options = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="neon_mca.")
    try:
        base_lines = baseline_round()
        base = {core: mca(base_lines, core, "") for core in CORES}
        entries = [configure(b, scratch) for b in BUILDS]
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = list(pool.map(lambda a: measure(*a, scratch), zip(BUILDS, entries)))
    finally:
        shutil.rmtree(scratch)

    print("llvm-mca-19 model (-iterations=100), not a measurement: cycles per round of")
    print("every loop holding a whole S-layer in the built engine objects, and in")
    print("brackets that over the baseline, the portable engine's round as clang 14")
    print("builds it at -O2. A * marks a figure above the engine's bound.")
    print()
    print("%-26s %-10s %6s %6s %6s %6s" % ("baseline", "", "N1", "V1", "V2", "A72"))
    print("%-26s %-10s %6.1f %6.1f %6.1f %6.1f" % (("portable, clang 14 -O2", "p40")
                                                    + tuple(base[c] for c in CORES)))
    print()
    for engine, _, _, bounds, _ in ENGINES:
        limits = ", ".join("%s %.2f" % (SHORT[c], b) for c, b in bounds.items() if b is not None)
        print("bounds of %s (x baseline): %s" % (engine, limits or "none, reported only"))
    print()
    header = "%-10s %-24s %-12s %5s %5s" % ("engine", "build", "loop", "insns", "ld/st")
    print(header + "".join("  %-13s" % SHORT[c] for c in CORES))
    failures = []
    for rows in results:
        for engine, build, loop, rounds, insns, memory, calls, cycles in rows:
            bounds = next(e[3] for e in ENGINES if e[0] == engine)
            cells = []
            for core in CORES:
                if core not in cycles:
                    cells.append("  %-13s" % "-")
                    continue
                ratio = cycles[core] / base[core]
                over = bounds[core] is not None and ratio > bounds[core]
                if over:
                    failures.append("%s, %s, %s on %s: %.3fx, bound %.2f" % (
                        engine, build, loop, core, ratio, bounds[core]))
                cells.append("  %-13s" % ("%.1f (%.2f)%s" % (cycles[core], ratio, "*" if over else "")))
            label = loop + (" x%d" % rounds if rounds > 1 else "")
            print("%-10s %-24s %-12s %5.0f %5.0f" % (engine, build, label, insns, memory) + "".join(cells))
            if calls:
                print("%-10s   calls %s in the round (counted as a 640-byte copy)" % ("", ", ".join(calls)))
                failures.append("%s, %s, %s: calls %s in the round" % (engine, build, loop, ", ".join(calls)))
    for engine, *_ in ENGINES:
        for build in BUILDS:
            if not any(r[0] == engine and r[1] == build[0] for rows in results for r in rows):
                print("%-10s %-24s no loop holding a whole S-layer found" % (engine, build[0]))
                failures.append("%s, %s: no round loop found" % (engine, build[0]))
    print()
    print("loop: the function holding it (xN: N rounds per trip); insns and ld/st per round.")
    if options.check:
        for f in failures:
            print("neon_mca: " + f, file=sys.stderr)
        return 1 if failures else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
