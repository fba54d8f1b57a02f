#!/usr/bin/env bash
# Builds Orlenvo and starts it, installing what is missing on Debian 12.
# Arguments are passed on to the program (for example: ./run.sh Rirav).
# ORLENVO_JOBS=N builds with N jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/build.sh
jobs=$(build_jobs)
ensure_packages "${BUILD_PACKAGES[@]}"
# A tree that test.sh configured keeps its tests; a new one leaves them out, since their
# packages may be missing.
if [ -f build/CMakeCache.txt ]; then
  configure build
else
  configure build -DORLENVO_BUILD_TESTS=OFF -DORLENVO_BUILD_BENCHMARKS=OFF
fi
# The program and what installs with it (manual page, change log): cmake --install works.
cmake --build build -j "$jobs" --target orlenvo orlenvo_desktop_files
exec build/orlenvo "$@"
