#!/usr/bin/env bash
# Installs what is missing, builds the program (release) and starts Imvara. A second run rebuilds nothing that did
# not change. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
status=0
cmake --build --preset release --target imvara imvara-devsim | { grep -v '^ninja: no work to do\.$' || true; } || status=$?
[ "$status" -eq 0 ] || exit "$status"
exec build/release/shell/imvara "$@"
