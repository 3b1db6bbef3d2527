#!/usr/bin/env bash
# Fuzzes one target with clang's libFuzzer: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# New inputs go to build/fuzz/corpus-TARGET; crashes to build/fuzz/crashes/. Copy a crash into fuzz/corpus/TARGET once
# it is fixed, so every later test run replays it.
# One input may take FUZZ_TIMEOUT seconds (default 20) and the run FUZZ_RSS_MB megabytes (default 2560); beyond that
# libFuzzer reports a timeout or out-of-memory and keeps the input. Targets whose files the program reads up to a
# large size get inputs of that size.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
# Long inputs from the start for those, rather than lengths grown slowly from the seeds'.
length=(-len_control=0)
case "$target" in
  image_settings|image_settings_file|ini_file) max_len=$((16 << 20)) ;;
  string_set_file|firmware_doc) max_len=$((1 << 20)) ;;
  *) max_len=$((64 << 10)) length=() ;;
esac
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_${target}"
work=build/fuzz/corpus-${target}
mkdir -p "$work" build/fuzz/crashes
exec build/fuzz/fuzz/"fuzz_${target}" -max_total_time="$seconds" -artifact_prefix=build/fuzz/crashes/ \
  -timeout="${FUZZ_TIMEOUT:-20}" -rss_limit_mb="${FUZZ_RSS_MB:-2560}" -malloc_limit_mb="${FUZZ_RSS_MB:-2560}" \
  -max_len="$max_len" "${length[@]}" "$@" "$work" "fuzz/corpus/${target}"
