#!/usr/bin/env bash
# Builds (when needed) and runs one fuzz target on its seeds.
#
# usage: tools/fuzz.sh [--build-dir DIR] [--no-build] TARGET SECONDS [libFuzzer flags...]
#
# TARGET is the name of tests/fuzz/fuzz_<name>.cpp (with or without the
# fuzz_ prefix). The fuzz build lives in $ZR_BUILD_DIR/fuzz (build/fuzz by
# default). New inputs go to <build>/fuzz-work/<name>/ (emptied first), the
# seeds stay in <build>/corpus/<name>/, and a crash, a leak, a timeout or an
# input that takes too much memory is written to <build>/fuzz-findings/<name>/
# and makes the script fail. Flags after SECONDS go to libFuzzer as they are
# (e.g. -jobs=3, -seed=1, or a finding's path to replay it alone).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZR_BUILD_DIR:-$ROOT/build}/fuzz"
JOBS="${ZR_JOBS:-$(nproc)}"
BUILD_IT=1

while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) BUILD="$2"; shift 2 ;;
    --no-build) BUILD_IT=0; shift ;;
    *) break ;;
  esac
done
if [ $# -lt 2 ]; then
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
NAME="${1#fuzz_}"
SECONDS_TO_RUN="$2"
shift 2

if [ "$BUILD_IT" = 1 ]; then
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    launcher=()
    if command -v ccache >/dev/null; then
      launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZR_FUZZ=ON "${launcher[@]}"
  fi
  cmake --build "$BUILD" -j"$JOBS" --target "fuzz_$NAME" fuzz_corpus
fi

EXE="$BUILD/bin/fuzz_$NAME"
if [ ! -x "$EXE" ]; then
  echo "fuzz.sh: no fuzz target $EXE (tests/fuzz/fuzz_$NAME.cpp)" >&2
  exit 2
fi
WORK="$BUILD/fuzz-work/$NAME"
FINDINGS="$BUILD/fuzz-findings/$NAME"
SEEDS="$BUILD/corpus/$NAME"
rm -rf "$WORK"
mkdir -p "$WORK" "$FINDINGS" "$SEEDS"

# Leaks are findings; an allocation the allocator cannot serve returns null
# to code that asks for that, and the -malloc_limit_mb below catches
# allocations far beyond what a small input should need. Allocation stacks
# are kept 8 frames deep, which makes allocating code run about half again
# as fast (set ASAN_OPTIONS to replay a finding with deeper ones).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:abort_on_error=0:malloc_context_size=8}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# A single path after SECONDS replays that input alone.
if [ $# -ge 1 ] && [ -f "$1" ]; then
  exec "$EXE" -rss_limit_mb=2048 -malloc_limit_mb=512 "$@"
fi
exec "$EXE" -max_total_time="$SECONDS_TO_RUN" -timeout="${ZR_FUZZ_TIMEOUT:-10}" \
  -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 \
  -artifact_prefix="$FINDINGS/" "$@" "$WORK" "$SEEDS"
