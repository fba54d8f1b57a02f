#!/usr/bin/env bash
# Press to sound, press to capture, Stop to silence and Stop to answer of the built program on
# a private PulseAudio and a private PipeWire server, beside a bare SDL program that opens its
# device at the same press; then the CPU of the program and of the server. Not a test: it
# prints a table per server (median, 90th percentile, max over the presses).
#
#   bench/latency/latency.sh [BUILD_DIR]      (default: build)
#   PRESSES=40 KIND=both|pulseaudio|pipewire  (the defaults; PRESSES=0: the CPU figures only)
#
# Runs on an Xvfb of its own. About 10 s per press and server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
source "$root/scripts/services.sh"
start_display
"$build/bench/latency/orlenvo_latency_bench" "$build/orlenvo" \
  "$build/bench/latency/orlenvo_bench_bare_sdl_player" \
  --presses "${PRESSES:-40}" --kind "${KIND:-both}"
