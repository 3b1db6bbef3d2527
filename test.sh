#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# No include reaches from a room into one above it (the layers are listed in the script); it reads Qt's headers to
# know the window classes, so it runs once they are installed.
scripts/check_layers.sh
# Every C++ source is formatted as .clang-format says.
scripts/check_format.sh
cmake --preset asan
cmake --build --preset asan
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --preset asan -j "$(nproc)"

# --- Thread sanitizer run of the device-handler facade's tests (worker thread, hand-over, callbacks) -----------
# Only these two targets are built in the tsan tree, so the step stays short; ThreadSanitizer fails a test that races.
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target imvara_device_handler_test imvara_facade_e2e_test
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --preset tsan --no-tests=error -R '^(imvara_device_handler_test|imvara_facade_e2e_test)$'
