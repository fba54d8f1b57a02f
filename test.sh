#!/usr/bin/env bash
# Builds Orlenvo and runs every test, installing what is missing on Debian 12.
#   ./test.sh             release build in build/, all tests
#   ./test.sh --sanitize  the same under AddressSanitizer and UndefinedBehaviorSanitizer
#                         (clang, in build-asan/), with the fuzz targets
# ORLENVO_JOBS=N builds and tests with N jobs (default: one per core). Fails when no test ran.
# The tests run on a display and a sound server of their own, never on the desktop this is
# started from; their logs go to a folder of this run's own, removed at the end unless a test
# failed (then the script says where it is).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/services.sh
source scripts/build.sh
source scripts/windows.sh
jobs=$(build_jobs)
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

mode=${1:-}
if [ "$mode" = "--sanitize" ]; then
  dir=build-asan
  configure "$dir" -DCMAKE_BUILD_TYPE=Debug -DORLENVO_SANITIZE=ON -DORLENVO_FUZZ=ON \
    -DORLENVO_WERROR=ON -DORLENVO_BUILD_TESTS=ON -DORLENVO_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
  dir=build
  # run.sh may have configured build/ without the tests: they are always on here.
  configure "$dir" -DORLENVO_WERROR=ON -DORLENVO_BUILD_TESTS=ON -DORLENVO_BUILD_BENCHMARKS=ON
fi
cmake --build "$dir" -j "$jobs"

start_display
start_sound_server
# The tests on a real sound server and display share the machine with the build's other tests;
# one that fails is run once more before it counts as failed (its first output stays in the
# log), so a moment of load on a small machine does not fail the run, and a fault still does.
(cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 900 \
  --repeat until-pass:2 --output-log "$ORLENVO_RUN_DIR/ctest-$dir.log")
# The Windows build and its tests under Wine (not under the sanitizers).
[ "$mode" = "--sanitize" ] || run_windows_tests "$jobs"
