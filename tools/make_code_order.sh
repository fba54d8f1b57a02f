#!/usr/bin/env bash
# Remakes app/CodeOrder.ld, the order the Linux program's code is laid out in (the output is
# committed; building needs none of this). The functions a start with "Rirav" runs up to a
# little idling, then those a take (Rec, then Play) runs besides, go first, in that order: the
# system reads the program's code in blocks of several pages, so code that runs together kept
# together keeps fewer of them in memory. Functions that are gone or renamed are only missing
# from the list: the program links and runs as before, its code a little less grouped.
#   tools/make_code_order.sh [BUILD_DIR]      (default: build-code-order, made if missing)
# Builds the program without the order, then runs it under Valgrind's call counter on a display
# and sound server of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages valgrind xdotool
# A program of its own, laid out as the compiler left it: the tool reads only the sections it
# knows, and the run-first section is not one of them.
build="${1:-build-code-order}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLENVO_CODE_ORDER=OFF \
  -DORLENVO_BUILD_TESTS=OFF -DORLENVO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target orlenvo -j "$(nproc)" >/dev/null
program="$(cd "$build" && pwd)/orlenvo"
source scripts/services.sh
start_display
start_sound_server
work="$ORLENVO_RUN_DIR/code-order"
mkdir -p "$work"

valgrind --tool=callgrind --demangle=no --dump-instr=no \
  --callgrind-out-file="$work/calls.%p" "$program" Rirav >"$work/valgrind.log" 2>&1 &
pid=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
sleep 3
callgrind_control --dump=start "$pid" >/dev/null 2>&1
# The main window's Rec and Play: the window keeps its size, the points are its own.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 59)) $((Y + 137)) click 1
sleep 12
xdotool mousemove $((X + 60)) $((Y + 85)) click 1
sleep 12
callgrind_control --dump=take "$pid" >/dev/null 2>&1
kill "$pid"
wait "$pid" || true

# The program's functions in each dump, as the linker names their sections (one per function).
functions() {
  awk -v program="$program" '
    /^c?ob=/ {
      id = $1; kind = id; sub(/=.*/, "", kind); sub(/^c?ob=/, "", id)
      if (NF > 1) obs[id] = $2
      if (kind == "ob") ours = (obs[id] == program)
    }
    /^c?fn=/ {
      id = $1; kind = id; sub(/=.*/, "", kind); sub(/^c?fn=/, "", id)
      if (NF > 1) fns[id] = $2
      if (kind == "fn" && ours && fns[id] ~ /^[A-Za-z_][A-Za-z0-9_.$]*$/) print fns[id]
    }' "$1" | awk '!seen[$0]++'
}
# Each set in name order, so that a rerun changes the list only where the code changed.
functions "$(ls "$work"/calls.*.1)" | LC_ALL=C sort -u >"$work/start"
functions "$(ls "$work"/calls.*.2)" | LC_ALL=C sort -u >"$work/take"
if ! grep -q '^_ZN3app6TForm1' "$work/start"; then
  echo "the main window did not start under Valgrind (see $work)" >&2
  exit 1
fi
if ! grep -q '^_ZN5audio8TAudioIn' "$work/take"; then
  echo "the take did not record under Valgrind (see $work)" >&2
  exit 1
fi
{
  echo "/* Made by tools/make_code_order.sh: the program's code that runs at start and in a take"
  echo "   first, so it shares as few blocks of pages as it can. */"
  echo "SECTIONS"
  echo "{"
  echo "  .text.run_first :"
  echo "  {"
  # What runs before main and main itself, then the functions. A constructor or destructor
  # may be named by its alias for the complete object (C1, D1) while its code's section is
  # named by the one for the base object (C2, D2): both are listed.
  # The C runtime's start and the system library's static part keep all their code in one
  # section each.
  echo "    *(.text.startup .text.startup.*)"
  echo "    *crt*.o(.text)"
  echo "    *libc_nonshared.a:*(.text)"
  cat "$work/start" "$work/take" | awk '
    {
      print; base = $0
      if (gsub(/C1E/, "C2E", base) + gsub(/C1I/, "C2I", base) + gsub(/D1E/, "D2E", base)) print base
    }' |
    awk '!seen[$0]++ { print "    *(.text." $0 ")" }'
  echo "  }"
  echo "}"
  echo "INSERT BEFORE .text;"
} >app/CodeOrder.ld
echo "app/CodeOrder.ld: $(wc -l <"$work/start") functions at start, $(wc -l <"$work/take") in the take"
