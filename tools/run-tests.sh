#!/usr/bin/env bash
# Sets everything up and runs every test: the normal build (benchmarks built,
# not run), then the same tests again in a build with AddressSanitizer (a
# leak fails its test) and UndefinedBehaviorSanitizer, then every fuzz
# target for a few seconds on its seeds (clang, libFuzzer; tools/fuzz.sh runs
# one for longer).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZR_BUILD_DIR:-$ROOT/build}"
JOBS="${ZR_JOBS:-$(nproc)}"

bash "$ROOT/tools/setup.sh"

cmake -S "$ROOT" -B "$BUILD/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD/release" -j"$JOBS"
ctest --test-dir "$BUILD/release" -j"$JOBS" --output-on-failure --timeout 600

cmake -S "$ROOT" -B "$BUILD/sanitize" -DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=ON -DZR_BUILD_BENCH=OFF
cmake --build "$BUILD/sanitize" -j"$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$BUILD/sanitize" -j"$JOBS" --output-on-failure --timeout 900

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZR_FUZZ=ON
cmake --build "$BUILD/fuzz" -j"$JOBS"
ctest --test-dir "$BUILD/fuzz" -j"$JOBS" --output-on-failure
