#!/usr/bin/env bash
# Sets everything up, builds the library and runs the example host on a
# bundled sample (or on the file given as the first argument).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ZR_BUILD_DIR:-$ROOT/build}"
JOBS="${ZR_JOBS:-$(nproc)}"

bash "$ROOT/tools/setup.sh"
cmake -S "$ROOT" -B "$BUILD/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD/release" -j"$JOBS" --target zrview
SAMPLE="${1:-$ROOT/tests/data/sample.jpg}"
OUT="${2:-$BUILD/example-out}"
mkdir -p "$OUT"
"$BUILD/release/bin/zrview" "$SAMPLE" "$OUT"
