#!/usr/bin/env bash
# Start-up time of the program beside the bare read of the same settings: process start to the main window shown
# with the simulated cordless base station (the largest product, seven tables) connected and every setting read,
# beside process start to the same settings read through the device model and the facade without a window.
#   scripts/bench_startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
scripts/install-deps.sh
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build --preset release --target imvara imvara-devsim imvara-startup-read >/dev/null

work=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$work"' EXIT
link="$work/scanner"
build/release/tests/devsim/imvara-devsim --personality cordless-base --link "$link" --quiet >"$work/devsim.log" &
sim=$!
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done

export IMVARA_USER_SETTINGS="$work/user.ini" IMVARA_EXTRA_PORTS="$link" QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
printf '[Preferences]\nCommPort="%s"\nAutoDetectDevice=1\n' "$link" >"$IMVARA_USER_SETTINGS"

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
bare=(); window=()
for _ in $(seq "$runs"); do
  line=$(build/release/bench/imvara-startup-read "$link")
  bare+=("$(sed -n 's/.*after \([0-9]*\) ms.*/\1/p' <<<"$line")")
  line=$(IMVARA_SPLASH_MS=0 IMVARA_REPORT_READY=1 build/release/shell/imvara 2>/dev/null | grep 'ready after')
  grep -q 'Synchronized' <<<"$line" || { echo "the program did not synchronize: $line" >&2; exit 1; }
  window+=("$(sed -n 's/.*after \([0-9]*\) ms.*/\1/p' <<<"$line")")
done
b=$(printf '%s\n' "${bare[@]}" | median)
w=$(printf '%s\n' "${window[@]}" | median)
echo "bare read of every setting (median of $runs): $b ms"
echo "program start to window shown (median of $runs): $w ms (the 2 s splash screen left out)"
awk -v b="$b" -v w="$w" 'BEGIN {printf "the window adds %.0f %% (ratio %.2f)\n", (w - b) * 100 / b, w / b}'
