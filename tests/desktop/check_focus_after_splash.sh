#!/usr/bin/env bash
# The main window has the keyboard from the moment it follows the splash, the splash ended by
# a click on its button and by Return: without moving the pointer or focusing by hand, the
# X focus is on the main window, R starts a take, Escape stops it, and Alt+F4 closes the
# window where something turns it into a close (a window manager that manages the window, or
# Wine itself). On a private Xvfb and sound server, with openbox or with no window manager.
#   check_focus_after_splash.sh openbox|bare WORK_DIR PROGRAM [ARGS...]
# PROGRAM may be a launcher: cmake/wine-run.sh orlenvo.exe runs the Windows program.
set -euo pipefail
wm=$1 work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"

source "$(dirname "$0")/check_helpers.sh"
source "$(dirname "$0")/private_display.sh"
start_private_display "$work/xvfb.log"

# A sound server of our own, one null sink to play into and the monitor of another to record
# from, so that the intro plays and a take records without a box in between.
mkdir -p "$work/sound/run/pulse" "$work/sound/home"
chmod 700 "$work/sound/run"
export XDG_RUNTIME_DIR="$work/sound/run" HOME="$work/sound/home"
export PULSE_RUNTIME_PATH="$work/sound/run/pulse" PULSE_SERVER="unix:$work/sound/run/pulse/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  --log-target=stderr --realtime=no --high-priority=no \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$work/sound/run/pulse/native" \
  -L "module-null-sink sink_name=speaker rate=22050 channels=1" \
  -L "module-null-sink sink_name=microphone rate=22050 channels=1" >"$work/pulse.log" 2>&1 &
pids+=($!)
sound_answers() { pactl info >/dev/null 2>&1; }
wait_until 15 sound_answers || { cat "$work/pulse.log"; echo "the sound server did not start"; exit 1; }
pactl set-default-sink speaker
pactl set-default-source microphone.monitor

wine=0
[[ "$*" == *.exe* ]] && wine=1
closes_by_alt_f4=0
if [ "$wm" = openbox ]; then
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until 10 wm_running || { cat "$work/openbox.log"; echo "openbox did not start"; exit 1; }
  # See check_window_manager.sh: the first XTEST key makes openbox reload its key bindings.
  desktops_are() { [ "$(xdotool get_num_desktops 2>/dev/null)" = "$1" ]; }
  xdotool key shift
  desktops=$(xdotool get_num_desktops)
  xdotool set_num_desktops $((desktops + 1))
  wait_until 5 desktops_are $((desktops + 1)) || fail "openbox did not take a desktop more"
  xdotool set_num_desktops "$desktops"
  wait_until 5 desktops_are "$desktops" || fail "openbox did not go back to $desktops desktops"
  # Openbox takes Alt+F4 for the windows it manages; the Windows program's prefix leaves its
  # windows unmanaged, so there the key never reaches them.
  [ "$wine" = 1 ] || closes_by_alt_f4=1
else
  # With no window manager only Wine makes Alt+F4 a close.
  [ "$wine" = 0 ] || closes_by_alt_f4=1
fi

read -r screen_w screen_h < <(xdotool getdisplaygeometry)
size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
# The one shown window of the program that is SIZE; sets $found.
shows_sized() {
  local id
  found=
  for id in $(xdotool search --onlyvisible --name '^Orlenvo$' 2>/dev/null || true); do
    [ "$(size_of "$id")" = "$1" ] && found=$id
  done
  [ -n "$found" ]
}
focus_on() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# The Rec button of the main window at X,Y, as a PNG file.
shoot_rec() { import -window root -crop "103x50+$(($2 + 8))+$(($3 + 112))" +repage "$1"; }
rec_differs_from() {
  shoot_rec "$work/rec-now.png" "$2" "$3"
  [ "$(compare -metric AE "$1" "$work/rec-now.png" null: 2>&1 || true)" != 0 ]
}
rec_is() {
  shoot_rec "$work/rec-now.png" "$2" "$3"
  [ "$(compare -metric AE "$1" "$work/rec-now.png" null: 2>&1 || true)" = 0 ]
}
ended() { ! kill -0 "$pid" 2>/dev/null; }

# One run: the splash ended by HOW (click or return), then the keys at the main window.
run() {
  local how=$1 splash main X Y status
  shift
  "$@" >"$work/run-$how.log" 2>&1 &
  pid=$!
  pids+=($pid)
  # Long enough for Wine to make its prefix on first use.
  if ! wait_until 120 shows_sized 568x372; then
    fail "$how: no splash came up"
    return
  fi
  splash=$found
  if [ "$how" = click ]; then
    # "Let's go!" on the splash, which sits at the screen's centre.
    xdotool mousemove $(((screen_w - 568) / 2 + 284)) $(((screen_h - 372) / 2 + 268)) click 1
  else
    wait_until 10 focus_on "$splash" || fail "$how: the splash never had the focus"
    xdotool key Return
  fi
  if ! wait_until 15 shows_sized 167x170; then
    fail "$how: the main window did not follow the splash"
    return
  fi
  main=$found
  if ! wait_until 10 focus_on "$main"; then
    fail "$how: the focus is on $(xdotool getwindowfocus getwindowname 2>&1), not the main window"
  fi
  eval "$(xdotool getwindowgeometry --shell "$main" | grep -E '^[XY]=')"
  shoot_rec "$work/rec-up-$how.png" "$X" "$Y"
  xdotool key r
  if ! wait_until 10 rec_differs_from "$work/rec-up-$how.png" "$X" "$Y"; then
    fail "$how: R did not start a take"
  else
    cp "$work/rec-now.png" "$work/rec-down-$how.png"
    xdotool key Escape
    wait_until 10 rec_is "$work/rec-up-$how.png" "$X" "$Y" || fail "$how: Escape did not stop the take"
  fi
  if [ "$closes_by_alt_f4" = 1 ]; then
    xdotool key alt+F4
    if ! wait_until 15 ended; then
      fail "$how: Alt+F4 did not close the main window"
    else
      status=0
      wait "$pid" || status=$?
      [ "$status" -eq 0 ] || fail "$how: Alt+F4 ended the program with status $status"
    fi
  fi
  kill "$pid" 2>/dev/null || true
  wait_until 10 ended || kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

run click "$@"
run return "$@"

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s); logs and pictures in $work"
  exit 1
fi
rm -rf "$work"
echo "after the splash ($wm) the main window has the keys: R records, Escape stops$(
  [ "$closes_by_alt_f4" = 1 ] && echo ", Alt+F4 closes")"
