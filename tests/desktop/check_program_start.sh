#!/usr/bin/env bash
# The built program started as a new user might start it: with no display at all, with a
# display that does not answer, with SDL's offscreen driver asked for by name, and without a
# sound server. Needs the X display in DISPLAY for the last case.
#   check_program_start.sh PROGRAM WORK_DIR
set -euo pipefail
program=$1 work=$2
rm -rf "$work"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"

source "$(dirname "$0")/check_helpers.sh"

# Whole milliseconds since the epoch.
now_ms() { date +%s%3N; }

# Starts the program in the background with a clean sound and display environment plus the
# given VAR=value settings; its stderr goes to $work/NAME.err. Sets $pid.
start() {
  local name=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER \
    XDG_RUNTIME_DIR="$work/runtime" PULSE_SERVER="unix:$work/runtime/no-server" \
    "$@" "$program" Rirav 2>"$work/$name.err" >/dev/null &
  pid=$!
}

ended() { ! kill -0 "$pid" 2>/dev/null; }
# Waits up to 20 s for the program to end; sets $status and $elapsed (ms), or fails.
wait_end() {
  local start_ms=$1
  if ! wait_until 20 ended; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  status=0
  wait "$pid" || status=$?
  elapsed=$(($(now_ms) - start_ms))
}

no_display_case() {
  local name=$1
  shift
  local start_ms
  start_ms=$(now_ms)
  start "$name" "$@"
  if ! wait_end "$start_ms"; then
    fail "$name: the program was still running after 20 s"
    return
  fi
  echo "$name: ended after $elapsed ms with status $status"
  [ "$status" -ne 0 ] || fail "$name: exit status 0"
  local lines
  lines=$(wc -l <"$work/$name.err")
  [ "$lines" -eq 1 ] || fail "$name: $lines lines on stderr: $(cat "$work/$name.err")"
  grep -q '^orlenvo: no display' "$work/$name.err" ||
    fail "$name: stderr says '$(cat "$work/$name.err")'"
}

no_display_case no-display-at-all
# A display number that nothing serves.
free=$((200 + RANDOM % 300))
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done
no_display_case unreachable-display DISPLAY=":$free"
no_display_case unreachable-wayland WAYLAND_DISPLAY=no-such-compositor

# Asked for by name, the offscreen driver serves: the program runs, unseen.
start offscreen SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
sleep 1
if kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
else
  fail "offscreen: the program ended: $(cat "$work/offscreen.err")"
fi

# Without a sound server the message box says it all; stderr stays quiet. The intro's output
# fails first, so the box comes up at once (the program runs without Rirav here).
if [ -n "${DISPLAY:-}" ]; then
  env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER XDG_RUNTIME_DIR="$work/runtime" \
    PULSE_SERVER="unix:$work/runtime/no-server" "$program" 2>"$work/no-sound.err" >/dev/null &
  pid=$!
  shown=
  if wait_until 10 xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then
    shown=yes
  fi
  sleep 0.5
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$shown" ] || fail "no-sound: no window came up"
  [ ! -s "$work/no-sound.err" ] || fail "no-sound: stderr: $(head -n 5 "$work/no-sound.err")"
else
  fail "no-sound: needs DISPLAY"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s)"
  exit 1
fi
rm -rf "$work"
echo "the program says why it cannot start, and is quiet without a sound server"
