#!/usr/bin/env bash
# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors
# Installs the python component into a scratch prefix and imports the module
# from there alone: the install location, the stub beside the module, and
# the path by which the module finds libquilo.so.1.
# Usage: install_test.sh CMAKE BUILD_DIR PYTHON MODULE_DIR_IN_PREFIX
set -euo pipefail
cmake=$1 build=$2 python=$3 module_dir=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cmake" --install "$build" --component python --prefix "$scratch/prefix" >/dev/null
test -f "$scratch/prefix/$module_dir/quilo.pyi"
# Moved as a whole, the tree still works.
mv "$scratch/prefix" "$scratch/moved"
cd "$scratch"
PYTHONPATH="$scratch/moved/$module_dir" "$python" -c '
import sys, quilo
assert quilo.__file__.startswith(sys.argv[1]), quilo.__file__
digest = quilo.quilo_512(b"abc").hexdigest()
assert digest == quilo.new("QUILO-512", b"abc").hexdigest() and len(digest) == 128
print("installed module:", quilo.__file__, quilo.engine())
' "$scratch/moved"
