#!/usr/bin/env bash
# Builds the release preset and runs every benchmark program: scripts/bench.sh [FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."
# OpenCV is only the image-processing benchmark's peer; the tests never need it.
scripts/install-deps.sh libopencv-dev
cmake --preset release >/dev/null
cmake --build --preset release
for b in build/release/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_filter="${1:-.}" --benchmark_counters_tabular=true
done
