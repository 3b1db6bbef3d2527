#!/usr/bin/env bash
# Redraws the pictures of the help pages (data/help/images/) from the program's own windows, offscreen, against the
# simulated device. Run it after changing a window that a picture shows, look at the pictures, and commit them.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/asan/build.ninja ] || cmake --preset asan >/dev/null
cmake --build --preset asan --target mainwindow_help_e2e_test
QT_QPA_PLATFORM=offscreen IMVARA_SOURCE_DIR="$PWD" IMVARA_HELP_PICTURES="$PWD/data/help/images" \
  build/asan/shell/mainwindow/mainwindow_help_e2e_test --gtest_filter='HelpTest.HelpPictures'
ls -l data/help/images
