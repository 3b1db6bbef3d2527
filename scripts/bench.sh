#!/usr/bin/env bash
# Builds the release preset and runs every benchmark program: scripts/bench.sh [FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# OpenCV is only the image-processing benchmark's peer; the tests never need it.
if [ "$(dpkg-query -W -f='${db:Status-Status}' libopencv-dev 2>/dev/null)" != "installed" ]; then
  echo "Installing libopencv-dev for the image-processing benchmark"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends libopencv-dev >/dev/null
fi
cmake --preset release >/dev/null
cmake --build --preset release
for b in build/release/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_filter="${1:-.}" --benchmark_counters_tabular=true
done
