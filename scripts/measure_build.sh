#!/usr/bin/env bash
# Times the README's two commands as a newcomer meets them: a fresh clone, two cores, an empty ccache, the Debian
# packages already installed. Prints wall and CPU time (user + system of every process the command ran) of
#   - the first ./run.sh up to the start of the program (configure, build of the program and the simulated device),
#   - ./test.sh (ASan/UBSan build, every test, the ThreadSanitizer build and run of the facade's tests).
#
# Usage: scripts/measure_build.sh [REVISION]     (default HEAD; committed work only, the clone does not see edits)
# IMVARA_MEASURE_CPUS picks the cores (default 0,1); IMVARA_MEASURE_KEEP=1 keeps the clone and its logs.
set -euo pipefail

revision=${1:-HEAD}
cpus=${IMVARA_MEASURE_CPUS:-0,1}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/imvara-measure.XXXXXX")
cleanup() {
  if [ "${IMVARA_MEASURE_KEEP:-0}" = 1 ]; then
    echo "Clone and logs kept in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

commit=$(git -C "$source_dir" rev-parse --verify "$revision^{commit}")
git clone -q --no-local --no-checkout "$source_dir" "$work/imvara"
git -C "$work/imvara" checkout -q --detach "$commit"

# A private, empty cache: the shared one would turn the build into cache hits. With CCACHE_DIR set ccache reads its
# configuration from there, so no base_dir or other setting of the user's cache applies.
export CCACHE_DIR=$work/ccache
mkdir -p "$CCACHE_DIR"
# The commands' own parallelism follows the two cores (ninja and nproc see only the cores taskset allows).
unset CMAKE_BUILD_PARALLEL_LEVEL

"$work/imvara/scripts/install-deps.sh"   # before the clock starts: the packages count as installed

format() {  # seconds -> "12m34s"
  awk -v s="$1" 'BEGIN { printf "%dm%02ds", int(s / 60), int(s) % 60 }'
}

# Runs "$@" in the clone on the chosen cores; sets wall and cpu (seconds) from bash's own accounting of the
# command and all its children.
measure() {
  local log=$1 start end t0 t1 status=0
  shift
  times >"$work/times"   # in this shell: a command substitution would count its own children only
  t0=$(tail -1 "$work/times")
  start=$(date +%s.%N)
  (cd "$work/imvara" && taskset -c "$cpus" "$@") >"$log" 2>&1 || status=$?
  end=$(date +%s.%N)
  times >"$work/times"
  t1=$(tail -1 "$work/times")
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  cpu=$(awk -v a="$t0" -v b="$t1" '
    function secs(t) { split(t, p, "m"); sub("s", "", p[2]); return p[1] * 60 + p[2] }
    BEGIN { split(a, x, " "); split(b, y, " "); print secs(y[1]) + secs(y[2]) - secs(x[1]) - secs(x[2]) }')
  return "$status"
}

# run.sh ends by starting the program; these are its steps before that, unchanged.
run_build() {
  scripts/install-deps.sh
  cmake --preset release
  cmake --build --preset release --target imvara imvara-devsim
}

echo "Measuring $(git -C "$source_dir" log -1 --format='%h %s' "$commit" | cut -c1-100)"
echo "on cores $cpus of $(nproc --all), $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo);" \
  "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

export -f run_build
measure "$work/run.log" bash -c run_build || { echo "run.sh's build failed: $work/run.log"; IMVARA_MEASURE_KEEP=1; exit 1; }
run_wall=$wall run_cpu=$cpu
echo "./run.sh  (first run, up to the program's start): wall $(format "$run_wall"), CPU $(format "$run_cpu")"

measure "$work/test.log" ./test.sh || { echo "test.sh failed: $work/test.log"; IMVARA_MEASURE_KEEP=1; exit 1; }
echo "./test.sh (build and every test):                 wall $(format "$wall"), CPU $(format "$cpu")"
grep -E '^[0-9]+% tests passed|^Total Test time' "$work/test.log" | sed 's/^/  /'
