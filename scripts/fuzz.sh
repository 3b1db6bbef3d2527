#!/usr/bin/env bash
# Fuzzes one target with clang's libFuzzer: scripts/fuzz.sh TARGET SECONDS
# New inputs go to build/fuzz/corpus-TARGET; crashes to build/fuzz/crashes/. Copy a crash into fuzz/corpus/TARGET once
# it is fixed, so every later test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:-60}
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_${target}"
work=build/fuzz/corpus-${target}
mkdir -p "$work" build/fuzz/crashes
exec build/fuzz/fuzz/"fuzz_${target}" -max_total_time="$seconds" -artifact_prefix=build/fuzz/crashes/ \
  "$work" "fuzz/corpus/${target}"
