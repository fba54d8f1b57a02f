#!/usr/bin/env bash
# Builds Orlenvo and starts it, installing what is missing on Debian 12.
# Arguments are passed on to the program (for example: ./run.sh Rirav).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -DORLENVO_BUILD_TESTS=OFF -DORLENVO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target orlenvo
exec build/orlenvo "$@"
