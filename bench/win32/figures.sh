#!/usr/bin/env bash
# The Windows program's figures under Wine beside bare Win32 programs: a shaped 167 x 170 window
# that ticks every 10 ms (orlenvo_bench_bare_window.exe), and the same tick with a winmm device
# recording 10 s through four 8192-byte buffers handed back to a window
# (orlenvo_bench_bare_wave.exe). Not a test: it prints the figures, and the sizes of orlenvo.exe
# (stripped) and the packages.
#
#   bench/win32/figures.sh [BUILD_WIN_DIR]       (default: build-win, built; the user's figures
#                                                  come from a Release build)
#   RUNS=N (default 7) pairs per figure
#
# Program and floor run in turns, one pair after another, so that a change in the machine's load
# meets both alike; the one that starts a pair takes turns too (floor first in odd pairs), since
# under Wine the second of two starts in a row is measurably slower than the first. For each figure it prints the
# median, 90th percentile and maximum of either side and the ratio program / floor of each.
#   map_ms         process start to the first window's map
#   rss_kb         resident memory of the Wine process 1 s after the map
#   idle_cpu_pct   over 3 s after that, the window up, doing nothing
#   rec_cpu_pct    9 s of a 10-s recording (the program: 0.5 s after the Rec click)
# CPU is the program's process plus Wine's server (which carries every message-queue wait and
# every device request), in per cent of one core.
#
# Everything runs on an Xvfb, a PulseAudio server (scripts/services.sh) and a Wine prefix of
# the run's own, in a temporary folder removed at the end. Wine's server is kept running
# throughout, as a system's services are: start-up counts the program, not the server's.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build-win}" && pwd)"
runs=${RUNS:-7}
program="$build/orlenvo.exe"
bare="$build/bench/orlenvo_bench_bare_window.exe"
bare_wave="$build/bench/orlenvo_bench_bare_wave.exe"
for exe in "$program" "$bare" "$bare_wave"; do
  [ -f "$exe" ] || { echo "not built: $exe" >&2; exit 1; }
done

source "$root/scripts/services.sh"
start_display
start_sound_server
export ORLENVO_WINEPREFIX="$ORLENVO_RUN_DIR/wine-prefix"
export WINEPREFIX="$ORLENVO_WINEPREFIX"
run="$root/cmake/wine-run.sh"
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

# The prefix made (a command that ends at once), then its server kept up for the whole run.
"$run" cmd /c exit >/dev/null 2>&1 || true
"$wineserver" -w 2>/dev/null || true
"$wineserver" -f -p &
server=$!
programs=()
cleanup() {
  local status=$? pid
  for pid in "${programs[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The server ends the prefix's own helpers (services, the desktop) with it.
  "$wineserver" -k 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  (exit "$status")
  stop_services
}
trap cleanup EXIT

cpu_ticks() {  # pid: user + system clock ticks so far
  awk '{sub(/.*\) /, ""); print $12 + $13}' "/proc/$1/stat"
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# start EXE ARGS...: starts the program, waits for a visible window of it; sets pid and map_ms.
start() {
  local exe=$1 t0 name
  shift
  name=$(basename "$exe")
  t0=$(now_ms)
  "$run" "$exe" "$@" >/dev/null 2>&1 &
  pid=$!
  programs+=("$pid")
  until xdotool search --onlyvisible --classname "$name" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "$name ended before it showed a window" >&2; exit 1; }
    sleep 0.005
  done
  map_ms=$(($(now_ms) - t0))
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# cpu_over SECONDS: the program's and the server's CPU over that many seconds, in % of a core.
cpu_over() {
  local p0 s0 p1 s1 t0 t1
  p0=$(cpu_ticks "$pid")
  s0=$(cpu_ticks "$server")
  t0=$(date +%s%N)
  sleep "$1"
  p1=$(cpu_ticks "$pid")
  s1=$(cpu_ticks "$server")
  t1=$(date +%s%N)
  awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v ns=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" \
    'BEGIN {printf "%.3f", 100 * (p + s) / hz / (ns / 1e9)}'
}

# The figures of each run, one file per figure and side: figures/NAME.program, NAME.floor.
figures="$ORLENVO_RUN_DIR/figures"
mkdir -p "$figures"
note() { echo "$2" >>"$figures/$1"; }

startup_run() {  # side exe args...
  local side=$1
  shift
  start "$@"
  sleep 1
  note "map_ms.$side" "$map_ms"
  note "rss_kb.$side" "$(rss_kb "$pid")"
  note "idle_cpu_pct.$side" "$(cpu_over 3)"
  stop
}

program_recording_run() {
  local width height left top
  start "$program" Rirav
  sleep 1
  read -r width height < <(xdotool getdisplaygeometry)
  left=$((width - 166))
  top=$((height - 196))
  xdotool mousemove $((left + 59)) $((top + 137)) click 1
  sleep 0.5
  note rec_cpu_pct.program "$(cpu_over 9)"
  stop
}

floor_recording_run() {
  start "$bare_wave" record
  sleep 0.5
  note rec_cpu_pct.floor "$(cpu_over 9)"
  # It ends by itself once its 10 s are in; 0 when every byte came.
  wait "$pid" || { echo "the bare recorder failed" >&2; exit 1; }
}

echo "# $runs pairs per figure, program and floor in turns, the first of each pair alternating"
# One start of each first, not counted: the first start of a program in a fresh prefix reads
# its files from the disk.
start "$program" Rirav
stop
start "$bare"
stop
for i in $(seq "$runs"); do
  if [ $((i % 2)) = 1 ]; then
    startup_run floor "$bare"
    startup_run program "$program" Rirav
  else
    startup_run program "$program" Rirav
    startup_run floor "$bare"
  fi
done
for i in $(seq "$runs"); do
  if [ $((i % 2)) = 1 ]; then
    floor_recording_run
    program_recording_run
  else
    program_recording_run
    floor_recording_run
  fi
done

# stats FILE: median, 90th percentile (nearest rank) and maximum.
stats() {
  sort -g "$1" | awk '{v[NR] = $1}
    END {
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      p90 = v[int((NR * 9 + 9) / 10)]
      print median, p90, v[NR]
    }'
}
printf '%-13s %-7s %9s %9s %9s\n' figure side median p90 max
for figure in map_ms rss_kb idle_cpu_pct rec_cpu_pct; do
  read -r pm pp px < <(stats "$figures/$figure.program")
  read -r fm fp fx < <(stats "$figures/$figure.floor")
  printf '%-13s %-7s %9s %9s %9s\n' "$figure" program "$pm" "$pp" "$px"
  printf '%-13s %-7s %9s %9s %9s\n' "" floor "$fm" "$fp" "$fx"
  awk -v a="$pm" -v b="$fm" -v c="$pp" -v d="$fp" -v e="$px" -v f="$fx" '
    function ratio(x, y) { return y > 0 ? sprintf("%.2f", x / y) : "-" }
    BEGIN {printf "%-13s %-7s %9s %9s %9s\n", "", "ratio", ratio(a, b), ratio(c, d), ratio(e, f)}'
done

echo "# sizes in bytes"
strip=$(grep -m1 '^CMAKE_STRIP:' "$build/CMakeCache.txt" | cut -d= -f2)
"$strip" -o "$ORLENVO_RUN_DIR/orlenvo-stripped.exe" "$program"
echo "orlenvo.exe $(stat -c %s "$program") (stripped $(stat -c %s "$ORLENVO_RUN_DIR/orlenvo-stripped.exe"))"
echo "bare $(stat -c %s "$bare")"
for package in "$build"/Orlenvo-*-win64.zip "$build"/Orlenvo-*-win64.exe; do
  [ -f "$package" ] && echo "$(basename "$package") $(stat -c %s "$package")"
done
echo "(cpack -G 'ZIP;NSIS' in $build makes the packages)"
