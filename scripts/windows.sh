# Sourced by test.sh after the Linux tests: builds the Windows program and its tests with
# mingw-w64 in build-win/ and runs them under Wine (a prefix of its own in build-win/), on the
# display and sound server test.sh started (a Wine server left running from an earlier run is
# ended first, so that no Wine process of this run starts on another run's display).
# ORLENVO_WINDOWS=0 leaves it out.
run_windows_tests() {
  local jobs=$1
  if [ "${ORLENVO_WINDOWS:-1}" = 0 ]; then
    echo "Windows build left out (ORLENVO_WINDOWS=0)"
    return 0
  fi
  # A tree without the Windows build (a stand-in project around these scripts) has none to run.
  if [ ! -f cmake/toolchain-mingw64.cmake ]; then
    return 0
  fi
  ensure_packages "${WINDOWS_PACKAGES[@]}"
  local dir=build-win
  configure "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLENVO_WERROR=ON -DORLENVO_BUILD_TESTS=ON \
    -DORLENVO_BUILD_BENCHMARKS=ON
  # The prefix is made once, before any test starts Wine, and its server then ended, so that
  # the tests' Wine starts on this run's display.
  echo "Making the Wine prefix in $dir/wine-prefix"
  cmake/wine-run.sh --prepare "$dir"
  cmake --build "$dir" -j "$jobs"
  WINEPREFIX="$PWD/$dir/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  # A Wine process that starts just as the previous one's server goes away now and then ends at
  # once with nothing run; a test is run once more before it counts as failed.
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600 \
    --repeat until-pass:2 ${ORLENVO_RUN_DIR:+--output-log "$ORLENVO_RUN_DIR/ctest-$dir.log"})
  # orlenvo.exe as a user runs it, driven by the Linux build's end-to-end test (its clicks,
  # screenshots and sound server) when that build is there.
  local e2e=build/tests/app/app_end_to_end_test
  if [ -x "$e2e" ]; then
    ORLENVO_WINDOWS_PROGRAM="$PWD/$dir/orlenvo.exe" "$e2e" \
      --gtest_filter='WineEndToEndTest.*:WineModelEndToEndTest.*:Wine/*'
  fi
  # The prefix's server goes with the run.
  WINEPREFIX="$PWD/$dir/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
}
