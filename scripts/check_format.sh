#!/usr/bin/env bash
# Fails, naming each file, when a C++ source differs from the repository's .clang-format. `--fix` formats them.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "check_format.sh: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

# An exported tree (a release archive) has no .git: the same sources are found on disk, builds left out.
if [ -e .git ]; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.c')
else
  mapfile -t files < <(find . \( -path './build' -o -path './build/*' -o -name '.*' ! -name . \) -prune -o -type f \
                         \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.c' \) -print | sed 's|^\./||' | sort)
fi
if [[ ${1:-} == --fix ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi

# --dry-run names every line that would change; one line per file is enough to act on.
report=$(clang-format --dry-run "${files[@]}" 2>&1 | grep -oE '^[^:]+:[0-9]+:[0-9]+: (warning|error)' | cut -d: -f1 | sort -u || true)
if [[ -n $report ]]; then
  echo "These files differ from .clang-format (scripts/check_format.sh --fix formats them):" >&2
  echo "$report" >&2
  exit 1
fi
