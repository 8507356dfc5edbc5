#!/usr/bin/env bash
# The README's install step on a copy of the source tree, offline, into a
# fresh venv: the module builds from Debian's packages alone, imports outside
# the tree, and passes the split tests as installed.
set -euo pipefail
root=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
tar -C "$root" --exclude='./build*' --exclude=./.git --exclude=./out --exclude='*.egg-info' \
    --exclude=__pycache__ -cf - . | tar -C "$work/src" -xf -

venv="$work/venv"
cd "$work/src"
/usr/bin/python3 -m venv --system-site-packages "$venv"
if ! "$venv/bin/python3" -m pip install --no-build-isolation --no-index . > "$work/pip.log" 2>&1; then
  cat "$work/pip.log"
  exit 1
fi

cd "$work"
"$venv/bin/python3" - <<'PY'
import numpy as np
import tovrask
assert "/venv/" in tovrask.__file__, tovrask.__file__
stems = tovrask.split(np.zeros((2, 5000), dtype=np.float32), preset="fourier-tonal-1024")
assert stems.original.shape == (2, 5000)
PY
"$venv/bin/python3" -m tovrask.batch --help > /dev/null
PYTHONDONTWRITEBYTECODE=1 "$venv/bin/python3" -m pytest -q -p no:cacheprovider \
    "$work/src/tests/python/test_split.py" "$work/src/tests/python/test_effect.py"
