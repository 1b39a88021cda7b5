#!/usr/bin/env python3
# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors
"""Runs the shell blocks of README.md and docs/*.md as a reader would.

Every fenced block tagged sh (or bash, shell) either runs as written or
carries, on the line right above its opening fence, the marker
<!-- not run: REASON -->. A marker with no reason, or with no shell block
under it, is an error too.

Each page with blocks to run gets a throwaway copy of the machine: in a
private mount namespace, the source tree (with the release build in
build/), /opt and /usr/local are overlays whose writes vanish at the end,
HOME and TMPDIR are empty folders, the build's bin/ is first on PATH and
OPENSSL_MODULES names the build's provider folder (as after installing the
packages, which put quilosum on PATH and quilo.so in OpenSSL's modules
folder). A page's blocks run in order, each in its own bash
with -e and pipefail, one complete command at a time, so a failure anywhere
in an && chain fails the block too.

  doc_commands.py SOURCE_DIR [BUILD_DIR]

Without BUILD_DIR, or when BUILD_DIR is not SOURCE_DIR/build (the blocks
are written for that one), only the markers are checked.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

SHELL_TAGS = {"sh", "bash", "shell"}
FENCE = re.compile(r"^(\s*)(`{3,}|~{3,})\s*([^\s`]*)")
MARKER = re.compile(r"^\s*<!--\s*not run:(.*?)-->\s*$")
BLOCK_TIMEOUT = 900

# Reads the block from fd 3 and evaluates it one complete command at a time
# (bash -n accepts it, no warning such as an open here-document, no
# trailing backslash), so that variables and cd carry over and any failing
# command ends the block.
DRIVER = r'''
set -eo pipefail
chunk=
while IFS= read -r -u 3 line || [ -n "$line" ]; do
    chunk+="$line"$'\n'
    case $line in *\\) continue ;; esac
    if [ -z "$(bash -n <<<"$chunk" 2>&1)" ]; then
        printf '+ %s' "$chunk"
        eval "$chunk" </dev/null
        chunk=
    fi
done 3<"$1"
if [ -n "${chunk//[[:space:]]/}" ]; then
    echo "doc_commands: the block ends inside a command: $chunk" >&2
    exit 2
fi
'''


def blocks(path):
    """Yields (line number, tag, marker reason or None, text) for each fenced block."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    pending_marker = None  # (line number, reason)
    while i < len(lines):
        m = MARKER.match(lines[i])
        if m:
            if pending_marker:
                yield pending_marker[0], None, pending_marker[1], None
            pending_marker = (i + 1, m.group(1).strip())
            i += 1
            continue
        m = FENCE.match(lines[i])
        if not m:
            # The marker belongs right above the fence: anything between
            # (a blank line too) leaves it dangling.
            if pending_marker:
                yield pending_marker[0], None, pending_marker[1], None
            pending_marker = None
            i += 1
            continue
        indent, fence, tag = m.groups()
        start = i + 1
        body = []
        i += 1
        while i < len(lines) and not re.match(r"^\s*" + re.escape(fence[0]) + "{%d,}\\s*$" % len(fence), lines[i]):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        i += 1
        reason = pending_marker[1] if pending_marker and pending_marker[0] == start - 1 else None
        if pending_marker and reason is None:
            yield pending_marker[0], None, pending_marker[1], None
        pending_marker = None
        yield start, tag.lower(), reason, "\n".join(body) + "\n"
    if pending_marker:
        yield pending_marker[0], None, pending_marker[1], None


def pages(source):
    found = [os.path.join(source, "README.md")]
    docs = os.path.join(source, "docs")
    found += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    return found


def collect(source):
    """Returns (errors, {page: [(line, text)] to run}, [(page, line, reason)] not run)."""
    errors, to_run, not_run = [], {}, []
    for page in pages(source):
        name = os.path.relpath(page, source)
        for line, tag, reason, text in blocks(page):
            if tag is None:
                errors.append(f"{name}:{line}: a not-run marker with no shell block right under it")
            elif tag not in SHELL_TAGS:
                if reason is not None:
                    errors.append(f"{name}:{line}: a not-run marker above a ```{tag} block, which is never run")
            elif reason is None:
                to_run.setdefault(name, []).append((line, text))
            elif not reason:
                errors.append(f"{name}:{line}: a not-run marker without its reason")
            else:
                not_run.append((name, line, reason))
    return errors, to_run, not_run


def in_namespace(source, build, scratch, name, page_blocks):
    """Runs inside the private mount namespace: sets up the overlays, then the blocks."""
    subprocess.run(["mount", "-t", "tmpfs", "quilo-docs", scratch], check=True)
    for i, target in enumerate([source, "/opt", "/usr/local"]):
        if not os.path.isdir(target):
            continue
        upper, work = f"{scratch}/upper{i}", f"{scratch}/work{i}"
        os.makedirs(upper)
        os.makedirs(work)
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                        f"lowerdir={target},upperdir={upper},workdir={work}", target], check=True)
    home, tmp = f"{scratch}/home", f"{scratch}/tmp"
    os.makedirs(home)
    os.makedirs(tmp)
    env = dict(os.environ, HOME=home, TMPDIR=tmp, PATH=f"{build}/bin:" + os.environ.get("PATH", ""),
               OPENSSL_MODULES=f"{build}/lib/ossl-modules")
    driver = f"{scratch}/driver.sh"
    with open(driver, "w") as f:
        f.write(DRIVER)
    failed = 0
    for line, text in page_blocks:
        block = f"{scratch}/block-{line}.sh"
        with open(block, "w") as f:
            f.write(text)
        print(f"== {name}:{line}", flush=True)
        start = time.monotonic()
        try:
            rc = subprocess.run(["bash", driver, block], cwd=source, env=env,
                                stdin=subprocess.DEVNULL, timeout=BLOCK_TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            rc = "timeout"
        print(f"-- {name}:{line}: {time.monotonic() - start:.1f} s", flush=True)
        if rc != 0:
            print(f"doc_commands: {name}:{line}: the block failed ({rc}); "
                  "mark it <!-- not run: REASON --> only if it cannot run here", flush=True)
            failed = 1
    return failed


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "--inside":
        source, build, scratch, name = sys.argv[2:6]
        errors, to_run, _ = collect(source)
        return in_namespace(source, build, scratch, name, to_run[name])

    source = os.path.realpath(sys.argv[1])
    build = os.path.realpath(sys.argv[2]) if len(sys.argv) > 2 else None
    errors, to_run, not_run = collect(source)
    for e in errors:
        print("doc_commands: " + e)
    for name, line, reason in not_run:
        print(f"not run: {name}:{line}: {reason}")
    if errors:
        return 1
    if build != os.path.join(source, "build"):
        print("doc_commands: the blocks are written for the release build in build/; only the markers were checked")
        return 0

    # Root mounts directly; anyone else through a user namespace, if the
    # system allows one.
    unshare = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        unshare.insert(1, "--map-root-user")
    if subprocess.run(unshare + ["true"], stderr=subprocess.DEVNULL).returncode != 0:
        print("doc_commands: skipped: no private mount namespace here (unshare --mount failed)")
        return 77
    failed = 0
    for name, page_blocks in to_run.items():
        with tempfile.TemporaryDirectory(prefix="quilo-docs.") as scratch:
            rc = subprocess.run(unshare + [sys.executable, os.path.abspath(__file__), "--inside",
                                           source, build, scratch, name]).returncode
            failed |= rc != 0
    ran = sum(len(b) for b in to_run.values())
    print(f"doc_commands: {ran} blocks run, {len(not_run)} marked not run")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
