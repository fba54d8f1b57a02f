#!/usr/bin/env bash
# The program's figures beside its floor, a bare SDL2 program that maps one shaped 167 x 170
# window and waits for events with a 10 ms tick and, for the take, records 10 s and plays 10 s
# through the sound server as the program does (bench/BarePulseTake.h): time from process start
# to the main window's map (with "Rirav"), resident memory at the map and after each of two
# takes, CPU while idle, recording and playing. Not a test: it prints the figures.
#
#   bench/app_figures.sh [BUILD_DIR]      (default: build; needs the benchmarks built)
#   RUNS=10 TAKE_RUNS=3                   (pairs of start-ups; pairs of two-take sessions)
#   PROGRAM=PATH                          (another build of the program, e.g. the one before)
#
# Program and floor run interleaved, in pairs, the one that starts first taking turns; each
# figure is printed as median, 90th percentile and max over the runs of each, and the program's
# over the floor's at each. Runs on an Xvfb of its own; records and plays through a private
# PulseAudio server (scripts/services.sh) unless SDL_AUDIODRIVER says otherwise.
set -euo pipefail
source "$(dirname "$0")/program_session.sh" "${1:-}"

probe="$build/bench/orlenvo_bench_window_probe"
bare="$build/bench/orlenvo_bench_bare_window"
runs=${RUNS:-10}
takeRuns=${TAKE_RUNS:-3}
results="$ORLENVO_RUN_DIR/figures"
mkdir -p "$results"

# The value of `key=` in each probe line of a file.
values() { sed -n "s/.* $2=\([0-9.]*\).*/\1/p" < <(sed 's/^/ /' "$1"); }

# One probe run of `who` (bare or orlenvo); its line is kept in $results/<set>.<who>.
run() {
  local set=$1 who=$2
  shift 2
  local command
  if [ "$who" = bare ]; then command=("$bare" "$@"); else command=("$program" Rirav); fi
  "$probe" "${probeArgs[@]}" -- "${command[@]}" >>"$results/$set.$who"
}

# `count` pairs, the first of each pair taking turns.
pairs() {
  local set=$1 count=$2 i
  shift 2
  for i in $(seq "$count"); do
    if [ $((i % 2)) = 1 ]; then
      run "$set" bare "$@"
      run "$set" orlenvo
    else
      run "$set" orlenvo
      run "$set" bare "$@"
    fi
  done
}

# median p90 max of the numbers on stdin (p90: the value at 0.9 n, counted from 0).
stats() {
  sort -n | awk '{v[NR-1]=$1} END {
    if (NR == 0) { print "- - -"; exit }
    m = NR % 2 ? v[(NR-1)/2] : (v[NR/2-1] + v[NR/2]) / 2
    q = int(0.9 * NR); if (q > NR - 1) q = NR - 1
    print m, v[q], v[NR-1] }'
}

# A row: the figure's name, then floor, program and ratio at the median, p90 and max.
row() {
  local set=$1 key=$2 name=$3
  local f p
  f=$(values "$results/$set.bare" "$key" | stats)
  p=$(values "$results/$set.orlenvo" "$key" | stats)
  awk -v n="$name" -v f="$f" -v p="$p" 'BEGIN {
    split(f, a, " "); split(p, b, " ")
    printf "  %-34s", n
    for (i = 1; i <= 3; i++) printf " %9s", a[i]
    printf "  |"
    for (i = 1; i <= 3; i++) printf " %9s", b[i]
    printf "  |"
    for (i = 1; i <= 3; i++) printf " %6s", (a[i] > 0 ? sprintf("%.2fx", b[i] / a[i]) : "-")
    printf "\n" }'
}

header() {
  printf '# %s\n  %-34s %9s %9s %9s  | %9s %9s %9s  | %6s %6s %6s\n' "$1" figure \
    "floor:med" p90 max "prog:med" p90 max med p90 max
}

probeArgs=(--idle 0.2)
pairs start "$runs"
header "start-up, $runs pairs: time to the window's map, resident memory 1 s after it"
row start map_ms "map (ms)"
row start rss_kb "resident at map (KB)"

probeArgs=(--idle 10)
pairs idle 1
header "idle, 1 pair: CPU over 10 s"
row idle idle_cpu_pct "idle CPU (% of a core)"

# Two takes: Rec, 9 s of the 10-s recording measured, Play, 9 s of its playback, then the
# memory once the playback has ended; twice. The program's 10 s count recorded sound, and the
# server's monitor gives its first sound a second or two after the capture starts: Play is
# clicked 14 s after Rec, when the recording has surely ended (a click on a disabled Play
# would be lost), and the memory read 14 s after Play.
take=(--drive "xdotool mousemove $rec click 1" 9
  --drive "sleep 5; xdotool mousemove $play click 1" 9
  --drive "sleep 5" 1)
probeArgs=(--idle 0.5 "${take[@]}" "${take[@]}")
pairs take "$takeRuns" --sound
header "two takes, $takeRuns pairs (the floor keeps no take: the program may hold 600 KB more)"
row take rss_kb "resident at map (KB)"
row take drive1_cpu_pct "recording CPU (% of a core)"
row take drive2_cpu_pct "playing CPU (% of a core)"
row take drive3_rss_kb "resident after take 1 (KB)"
row take drive6_rss_kb "resident after take 2 (KB)"
