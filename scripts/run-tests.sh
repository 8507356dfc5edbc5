#!/usr/bin/env bash
# Builds Tovrask twice, optimised and with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite in each; then runs
# the concurrency tests under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

"$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")

"$root/scripts/build.sh" "$root/build-sanitize" -DTOVRASK_SANITIZE=ON -DTOVRASK_BUILD_BENCHMARKS=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-sanitize" && ctest --output-on-failure -j"$(nproc)" -LE no-sanitize)

# ThreadSanitizer: only the libraries, the concurrency tests (audio, parameter
# and text threads at once, each build) and the render tool's writer threads;
# any report fails the run.
tsan="$root/build-tsan"
cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=Release -DTOVRASK_SANITIZE_THREAD=ON \
  -DTOVRASK_BUILD_BENCHMARKS=OFF > "$tsan.configure.log" 2>&1 || { cat "$tsan.configure.log"; exit 1; }
cmake --build "$tsan" -j"$(nproc)" --target concurrency_test_4096 concurrency_test_1024 \
  background_sink_test
(cd "$tsan" && TSAN_OPTIONS=halt_on_error=1 \
  ctest --output-on-failure --no-tests=error -j"$(nproc)" -R '[.]Concurrency[.]|^BackgroundSink[.]')
