#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Imvara.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
if [ -x build/release/shell/imvara ]; then
  exec build/release/shell/imvara "$@"
fi
echo
echo "The Imvara desktop program is not built yet: this tree holds the device link library, the first"
echo "application pieces, their tests and benchmarks. Nothing was started. Run ./test.sh to run the tests,"
echo "scripts/bench.sh for the benchmarks."
exit 1
