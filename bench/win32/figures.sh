#!/usr/bin/env bash
# The Windows program's figures under Wine beside a bare Win32 program that shows one shaped
# 167 x 170 window and ticks every 10 ms: time from process start to the first window's map,
# resident memory with the window up, CPU while idle, and orlenvo.exe's CPU while recording.
# Not a test: it prints the figures, and the sizes of orlenvo.exe (stripped) and the packages.
#
#   bench/win32/figures.sh [BUILD_WIN_DIR]       (default: build-win, built)
#
# Runs on an Xvfb of its own; records through a private PulseAudio server
# (scripts/services.sh). Wine's server is kept running throughout, as a system's services are:
# start-up counts the program, not the server's. CPU is the program's process plus Wine's
# server (which carries every message-queue wait), in per cent of one core.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build-win}" && pwd)"
source "$root/scripts/services.sh"
start_display
start_sound_server
runs=${RUNS:-5}

export ORLENVO_WINEPREFIX="$build/bench/wine-prefix"
export WINEPREFIX="$ORLENVO_WINEPREFIX"
run="$root/cmake/wine-run.sh"
program="$build/orlenvo.exe"
bare="$build/bench/orlenvo_bench_bare_window.exe"

# The prefix made (a command that ends at once), then its server kept up for the whole run.
"$run" cmd /c exit >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w 2>/dev/null || true
/usr/lib/wine/wineserver -f -p &
server=$!
programs=()
cleanup() {
  local pid
  for pid in "${programs[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The server ends the prefix's own helpers (services, the desktop) with it.
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  stop_services
}
trap cleanup EXIT

cpu_ticks() {  # pid: user + system clock ticks so far
  awk '{sub(/.*\) /, ""); print $12 + $13}' "/proc/$1/stat"
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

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

# cpu_over SECONDS: the program's and the server's CPU over that many seconds, in %.
cpu_over() {
  local p0 s0 p1 s1 hz
  hz=$(getconf CLK_TCK)
  p0=$(cpu_ticks "$pid")
  s0=$(cpu_ticks "$server")
  sleep "$1"
  p1=$(cpu_ticks "$pid")
  s1=$(cpu_ticks "$server")
  awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v t="$1" -v hz="$hz" \
    'BEGIN {printf "program_cpu_pct=%.2f server_cpu_pct=%.2f total_cpu_pct=%.2f", 100*p/hz/t, 100*s/hz/t, 100*(p+s)/hz/t}'
}

measure_start() {  # name exe args...: median map time and memory over $runs starts
  local name=$1 maps=() rss=()
  shift
  for _ in $(seq "$runs"); do
    start "$@"
    sleep 1
    maps+=("$map_ms")
    rss+=("$(rss_kb "$pid")")
    stop
  done
  printf '%s map_ms=%s rss_kb=%s\n' "$name" "$(printf '%s\n' "${maps[@]}" | median)" \
    "$(printf '%s\n' "${rss[@]}" | median)"
}

echo "# start-up (median of $runs): time to the first window's map, resident memory"
measure_start bare "$bare"
measure_start orlenvo "$program" Rirav

echo "# CPU over 10 s idle, the window up"
start "$bare"
sleep 1
echo "bare $(cpu_over 10)"
stop
start "$program" Rirav
sleep 1
echo "orlenvo $(cpu_over 10)"

echo "# orlenvo: CPU while recording (9 s of the 10-s take)"
read -r width height < <(xdotool getdisplaygeometry)
left=$((width - 166))
top=$((height - 196))
xdotool mousemove $((left + 59)) $((top + 137)) click 1
sleep 0.5
echo "orlenvo recording $(cpu_over 9)"
stop

echo "# sizes in bytes"
strip=$(grep -m1 '^CMAKE_STRIP:' "$build/CMakeCache.txt" | cut -d= -f2)
"$strip" -o "$build/bench/orlenvo-stripped.exe" "$program"
echo "orlenvo.exe $(stat -c %s "$program") (stripped $(stat -c %s "$build/bench/orlenvo-stripped.exe"))"
echo "bare $(stat -c %s "$bare")"
for package in "$build"/Orlenvo-*-win64.zip "$build"/Orlenvo-*-win64.exe; do
  [ -f "$package" ] && echo "$(basename "$package") $(stat -c %s "$package")"
done
echo "(cpack -G 'ZIP;NSIS' in $build makes the packages)"
