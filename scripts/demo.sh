#!/usr/bin/env bash
# Sets up the machine, builds both plug-in libraries and shows what a host's
# scanner finds in them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
bash "$root/tests/host/ardour_scanner_test.sh" "$root"/build/vst/Tovrask-4096.so "$root"/build/vst/Tovrask-1024.so
