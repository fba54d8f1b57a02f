#!/usr/bin/env bash
# The display and sound server test.sh starts (scripts/services.sh), for two runs at once: each
# gets its own, never the one of the desktop it was started from; neither sees the other's; a
# run that passes leaves nothing behind, one that fails keeps its logs and says where.
#   check_parallel_services.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
source "$(dirname "$0")/check_helpers.sh"
rm -rf "$work"
mkdir -p "$work/tmp"
# Both runs make their folders in one temporary folder, as two runs on one machine do.
export TMPDIR="$work/tmp"

# start_run NAME: one run's services in a subshell of its own. It writes what it got to
# NAME.env, then waits for NAME.end and exits with the status written there.
run_pids=()
start_run() {
  local name=$1
  (
    source "$source_dir/scripts/services.sh"
    start_display
    start_sound_server
    printf '%s\n' "$DISPLAY" "$PULSE_SERVER" "$ORLENVO_RUN_DIR" "${SERVICE_PIDS[@]}" \
      >"$work/$name.env.part"
    mv "$work/$name.env.part" "$work/$name.env"
    while [ ! -e "$work/$name.end" ]; do sleep 0.1; done
    exit "$(cat "$work/$name.end")"
  ) >"$work/$name.log" 2>&1 &
  run_pids+=($!)
}
# field NAME LINE: display, server, folder, display's pid, server's pid.
field() { sed -n "$2p" "$work/$1.env"; }
started() { [ -f "$work/$1.env" ]; }
answers() {
  DISPLAY=$(field "$1" 1) xdpyinfo >/dev/null 2>&1 &&
    PULSE_SERVER=$(field "$1" 2) pactl info >/dev/null 2>&1
}
end_run() { echo "$2" >"$work/$1.end"; }
gone() { ! kill -0 "$(field "$1" 4)" 2>/dev/null && ! kill -0 "$(field "$1" 5)" 2>/dev/null; }
# A check that fails half-way ends what it started.
trap 'for n in desktop one two; do end_run $n 0; done; wait' EXIT

# The user's desktop: a display and a server that answer, where the runs are started from.
start_run desktop
wait_until 20 started desktop || { cat "$work/desktop.log"; exit 1; }
export DISPLAY PULSE_SERVER
DISPLAY=$(field desktop 1)
PULSE_SERVER=$(field desktop 2)

# Two runs started at the same moment.
start_run one
start_run two
wait_until 20 started one || fail "run one did not start: $(cat "$work/one.log")"
wait_until 20 started two || fail "run two did not start: $(cat "$work/two.log")"
[ "$failures" = 0 ] || exit 1

for line in 1 2 3; do
  what=$(sed -n "${line}p" <<<$'display\nsound server socket\nlog folder')
  a=$(field one $line) b=$(field two $line) d=$(field desktop $line)
  [ "$a" != "$b" ] || fail "both runs got the $what $a"
  [ "$a" != "$d" ] && [ "$b" != "$d" ] || fail "a run took the desktop's $what $d"
done
for name in one two; do
  answers "$name" || fail "run $name's display or server does not answer"
  folder=$(field $name 3)
  [ "$(dirname "$folder")" = "$TMPDIR" ] || fail "run $name's folder $folder is not in TMPDIR"
  [ -s "$folder/pulse.log" ] || fail "run $name's server log is not in its folder"
  [ "$(PULSE_SERVER=$(field $name 2) pactl get-default-source)" = orlenvo_null.monitor ] ||
    fail "run $name records from another source than its null sink's monitor"
done

# What one run does on its display and server, the other does not see.
DISPLAY=$(field one 1) xprop -root -f ORLENVO_RUN 8s -set ORLENVO_RUN one
PULSE_SERVER=$(field one 2) pactl load-module module-null-sink sink_name=only_in_one >/dev/null
DISPLAY=$(field two 1) xprop -root ORLENVO_RUN | grep -q one &&
  fail "a property set on run one's display shows on run two's"
PULSE_SERVER=$(field two 2) pactl list short sinks | grep -q only_in_one &&
  fail "a sink loaded on run one's server shows on run two's"
PULSE_SERVER=$(field one 2) pactl list short sinks | grep -q only_in_one ||
  fail "the sink loaded on run one's server is not there"

# One run passes and one fails, at the same moment.
end_run one 0
end_run two 1
wait "${run_pids[1]}" || fail "run one passed but ended with a failure"
wait "${run_pids[2]}" && fail "run two's failure was not its status"
wait_until 10 gone one || fail "run one's servers are still running"
wait_until 10 gone two || fail "run two's servers are still running"
[ ! -e "$(field one 3)" ] || fail "run one passed and left its folder $(field one 3)"
[ ! -e "/tmp/.X11-unix/X$(field one 1 | tr -d :)" ] || fail "run one's display socket is left"
if [ ! -f "$(field two 3)/xvfb.log" ] || [ ! -f "$(field two 3)/pulse.log" ]; then
  fail "run two failed and its logs were not kept"
fi
grep -qF "kept in $(field two 3)" "$work/two.log" || fail "run two did not say where its logs are"
[ -z "$(grep -v "kept in" "$work/one.log" "$work/two.log")" ] ||
  fail "a run wrote more than expected: $(cat "$work/one.log" "$work/two.log")"
answers desktop || fail "the desktop's display or server went with the runs"
rm -rf "$(field two 3)"

[ "$failures" = 0 ] && echo "two runs at once: $(field one 1) and $(field two 1), apart"
exit $((failures > 0))
