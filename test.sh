#!/usr/bin/env bash
# Builds Orlenvo and runs every test, installing what is missing on Debian 12.
#   ./test.sh             release build in build/, all tests
#   ./test.sh --sanitize  the same under AddressSanitizer and UndefinedBehaviorSanitizer
#                         (clang, in build-asan/), with the fuzz targets
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/services.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

mode=${1:-}
jobs=$(nproc)
if [ "$mode" = "--sanitize" ]; then
  dir=build-asan
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DORLENVO_SANITIZE=ON -DORLENVO_FUZZ=ON \
    -DORLENVO_WERROR=ON -DORLENVO_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
  dir=build
  cmake -S . -B "$dir" -DORLENVO_WERROR=ON
fi
cmake --build "$dir" -j "$jobs"

start_display
start_sound_server
cd "$dir"
ctest --output-on-failure -j "$jobs" --timeout 900
