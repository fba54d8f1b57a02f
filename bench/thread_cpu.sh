#!/usr/bin/env bash
# Where the program's CPU goes while recording and while playing: on-CPU time of each thread
# (from /proc/PID/task/*/schedstat, in nanoseconds) over 9 s of a 10-s recording and 9 s of
# its playback, as a percentage of one core. With STRACE=1 it also counts the system calls
# of each thread over the same stretches (strace slows the program: its CPU figures are then
# not the program's own). Not a test: it prints the figures.
#
#   bench/thread_cpu.sh [BUILD_DIR]      (default: build)
#
# Runs on an Xvfb of its own; records and plays through a private
# PulseAudio server (scripts/services.sh) unless SDL_AUDIODRIVER says otherwise.
set -euo pipefail
source "$(dirname "$0")/program_session.sh" "${1:-}"
work="$(mktemp -d /tmp/orlenvo-threads.XXXXXX)"

"$program" Rirav &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$work"
  stop_services
}
trap cleanup EXIT

snapshot() {  # one line per thread: tid name nanoseconds
  local task
  for task in /proc/"$pid"/task/*; do
    printf '%s %s %s\n' "${task##*/}" "$(tr ' ' '_' <"$task/comm")" \
      "$(cut -d' ' -f1 "$task/schedstat")"
  done 2>/dev/null
}

measure() {  # label seconds: CPU of each thread that lived through the stretch
  local label=$1 seconds=$2 tracer=""
  if [ "${STRACE:-0}" = 1 ]; then
    mkdir -p "$work/$label"
    strace -f -ff -qq -o "$work/$label/t" -p "$pid" 2>/dev/null &
    tracer=$!
    sleep 0.3
  fi
  snapshot >"$work/before"
  local startNs endNs
  startNs=$(date +%s%N)
  sleep "$seconds"
  snapshot >"$work/after"
  endNs=$(date +%s%N)
  if [ -n "$tracer" ]; then
    kill -INT "$tracer" 2>/dev/null || true
    wait "$tracer" 2>/dev/null || true
  fi
  echo "# $label: CPU per thread, % of one core"
  awk -v wall=$((endNs - startNs)) -v label="$label" '
    NR == FNR { before[$1] = $3; next }
    $1 in before {
      pct = 100 * ($3 - before[$1]) / wall
      total += pct
      printf "%s tid=%s %-16s %.3f\n", label, $1, $2, pct
    }
    END { printf "%s total %.3f\n", label, total }' "$work/before" "$work/after"
  if [ -n "$tracer" ]; then
    echo "# $label: system calls per thread over the stretch (most frequent first)"
    local file
    for file in "$work/$label"/t.*; do
      printf '%s tid=%s %s\n' "$label" "${file##*.}" "$(
        sed -n 's/^\([a-z_0-9]*\)(.*/\1/p' "$file" | sort | uniq -c | sort -rn | head -8 |
          awk '{printf "%s=%s ", $2, $1}')"
    done
  fi
}

sleep 2
measure idle 5
xdotool mousemove $rec click 1
measure recording 9
sleep 3
xdotool mousemove $play click 1
measure playing 9
