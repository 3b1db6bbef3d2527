#!/usr/bin/env bash
# Runs the whole sanitizer test suite several times (3, or STRESS_RUNS) with twice as many parallel jobs as the
# machine has cores, while a compiler load runs beside it, and prints a summary. Every run must pass: a test that
# fails only here depends on how fast the machine is. Not part of ./test.sh (it takes a while).
#   scripts/stress_tests.sh [ctest options, e.g. -R REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=${STRESS_RUNS:-3}
cores=$(nproc)
jobs=$((2 * cores))
loadJobs=$(((cores + 1) / 2))

cmake --preset asan >/dev/null
cmake --build --preset asan
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

work=$(mktemp -d)
load=""
finish() {
  # The load runs in a session of its own: its whole process group goes.
  if [[ -n "$load" ]]; then kill -- "-$load" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

# The load: a source that takes the compiler a few seconds, compiled by several jobs at once, again and again, by
# the compiler itself (no cache to answer from).
cat >"$work/load.cpp" <<'EOF'
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>
template <int N> struct Step {
  static std::vector<std::tuple<std::string, std::map<int, std::string>>> Make(const std::string& s) {
    auto v = Step<N - 1>::Make(s);
    std::regex r(s + std::to_string(N));
    std::map<int, std::string> m{{N, std::regex_replace(s, r, "x")}};
    v.emplace_back(s, m);
    return v;
  }
};
template <> struct Step<0> {
  static std::vector<std::tuple<std::string, std::map<int, std::string>>> Make(const std::string&) { return {}; }
};
int main(int argc, char**) { return static_cast<int>(Step<120>::Make(std::string(argc, 'a')).size()); }
EOF
compiler=$(command -v clang++ || command -v g++)
setsid bash -c '
  while true; do
    for i in $(seq '"$loadJobs"'); do "'"$compiler"'" -O2 -c "'"$work"'/load.cpp" -o "'"$work"'/load$i.o" & done
    wait
  done' >/dev/null 2>&1 &
load=$!
echo "compiler load: $loadJobs jobs of $compiler (process group $load); tests: $jobs jobs on $cores cores"

summary=()
failedRuns=0
for run in $(seq "$runs"); do
  log="$work/run$run.log"
  start=$(date +%s)
  status=0
  ctest --preset asan -j "$jobs" --output-on-failure "$@" >"$log" 2>&1 || status=$?
  seconds=$(($(date +%s) - start))
  result=$(grep -E 'tests passed|tests failed' "$log" | tail -n 1 || true)
  if [[ $status -ne 0 ]]; then
    failedRuns=$((failedRuns + 1))
    kept="$root/build/asan/stress_run$run.log"
    cp "$log" "$kept"
    failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed 's/^\s*//' | tr '\n' ';')
    summary+=("run $run: FAILED in ${seconds}s: $result; $failed (log: $kept)")
  else
    summary+=("run $run: passed in ${seconds}s: $result")
  fi
  echo "${summary[-1]}"
done

echo
echo "=== stress summary: $runs runs, $jobs test jobs on $cores cores, $loadJobs compiler jobs beside ==="
printf '%s\n' "${summary[@]}"
if [[ $failedRuns -ne 0 ]]; then
  echo "$failedRuns of $runs runs failed"
  exit 1
fi
echo "every run passed"
