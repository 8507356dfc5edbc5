#!/usr/bin/env bash
# Builds Tovrask twice, optimised and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite in each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")

"$root/scripts/build.sh" "$root/build-sanitize" -DTOVRASK_SANITIZE=ON -DTOVRASK_BUILD_BENCHMARKS=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-sanitize" && ctest --output-on-failure -j"$(nproc)" -LE no-sanitize)
