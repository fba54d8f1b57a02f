#!/usr/bin/env bash
# The program's figures beside a bare SDL2 program that maps one shaped 167 x 170 window and
# waits for events with a 10 ms tick: time from process start to the main window's map (with
# "Rirav"), resident memory with the window up, CPU while idle, and CPU while recording and
# while playing. Not a test: it prints the figures.
#
#   bench/app_figures.sh [BUILD_DIR]      (default: build; needs the benchmarks built)
#
# Runs on an Xvfb of its own; records and plays through a private
# PulseAudio server (scripts/services.sh) unless SDL_AUDIODRIVER says otherwise.
set -euo pipefail
source "$(dirname "$0")/program_session.sh" "${1:-}"

probe="$build/bench/orlenvo_bench_window_probe"
bare="$build/bench/orlenvo_bench_bare_window"
runs=${RUNS:-10}

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

measure_start() {  # name command...: median map time and memory over $runs starts
  local name=$1
  shift
  local maps=() rss=()
  for _ in $(seq "$runs"); do
    line=$("$probe" --idle 0.2 -- "$@")
    maps+=("$(field map_ms <<<"$line")")
    rss+=("$(field rss_kb <<<"$line")")
  done
  printf '%s map_ms=%s rss_kb=%s\n' "$name" \
    "$(printf '%s\n' "${maps[@]}" | median)" "$(printf '%s\n' "${rss[@]}" | median)"
}

echo "# start-up (median of $runs): time to the window's map, resident memory"
measure_start bare "$bare"
measure_start orlenvo "$program" Rirav

echo "# CPU over 10 s idle"
"$probe" --idle 10 -- "$bare" | sed 's/^/bare /'
"$probe" --idle 10 -- "$program" Rirav | sed 's/^/orlenvo /'

echo "# orlenvo: CPU while recording (drive1, 9 s of the 10-s run) and playing it (drive2, 9 s)"
"$probe" --idle 2 \
  --drive "xdotool mousemove $rec click 1" 9 \
  --drive "sleep 3; xdotool mousemove $play click 1" 9 \
  -- "$program" Rirav | sed 's/^/orlenvo /'
