#!/usr/bin/env bash
# The built program under a real window manager (openbox on a private Xvfb): what the window
# manager shows for each window, closing the splash and the main window through it, and how
# a message box sits over the main window.
#   check_window_manager.sh PROGRAM WORK_DIR
set -euo pipefail
program=$1 work=$2
rm -rf "$work"
mkdir -p "$work"

source "$(dirname "$0")/check_helpers.sh"

# A display of our own, so that the window manager moves nobody else's windows.
source "$(dirname "$0")/private_display.sh"
start_private_display "$work/xvfb.log"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if ! wait_until 10 wm_running; then
  cat "$work/openbox.log"
  echo "openbox did not start"
  exit 1
fi
# The first key typed through XTEST switches the server's keyboard, and openbox reloads its key
# bindings on that change: a binding typed meanwhile goes to the window as a plain key. So one
# harmless key first, then a request that openbox answers only once it has handled the change
# (it handles its events in order): a desktop more, and back.
desktops_are() { [ "$(xdotool get_num_desktops 2>/dev/null)" = "$1" ]; }
xdotool key shift
desktops=$(xdotool get_num_desktops)
xdotool set_num_desktops $((desktops + 1))
wait_until 5 desktops_are $((desktops + 1)) || fail "openbox did not take a desktop more"
xdotool set_num_desktops "$desktops"
wait_until 5 desktops_are "$desktops" || fail "openbox did not go back to $desktops desktops"

class=org.orlenvo.Orlenvo
# The program's shown windows, one id a line.
shown() { xdotool search --onlyvisible --class "$class" 2>/dev/null || true; }
# True when `shown` lists N windows, the window GONE (if given) not among them; sets $list. A
# window that is asked to close is listed until the program has acted on it, which takes a
# while on a loaded machine.
shows() {
  list=$(shown)
  [ "$(grep -c . <<<"$list")" -eq "$1" ] && { [ -z "${2:-}" ] || ! grep -qxF "$2" <<<"$list"; }
}
# wait_shown N [GONE]: waits up to 15 s for `shows`; prints the windows.
wait_shown() { wait_until 15 shows "$@" && echo "$list"; }
size_of() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
title_of() { xprop -id "$1" _NET_WM_NAME | sed -n 's/.* = "\(.*\)"$/\1/p'; }
# The sizes in _NET_WM_ICON, in order: "32x32 16x16 ...".
icon_sizes() {
  xprop -id "$1" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr -d ' ' | tr ',' '\n' |
    awk '{v[NR] = $0} END {i = 1; while (i < NR) {w = v[i]; h = v[i + 1]; printf "%s%sx%s", s, w, h; s = " "; i += 2 + w * h}; print ""}'
}
# Alt+F4 on the window, as typed: the window manager's key binding closes it.
close_by_wm() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  xdotool key alt+F4
}
ended() { ! kill -0 "$pid" 2>/dev/null; }
# Waits up to 10 s for the program to end; sets $status.
wait_end() {
  wait_until 10 ended || return 1
  status=0
  wait "$pid" || status=$?
}

# The splash, then the main window; both closed by the window manager.
SDL_AUDIODRIVER=dummy "$program" >"$work/run1.log" 2>&1 &
pid=$!
pids+=($pid)
if ! splash=$(wait_shown 1); then
  fail "no splash came up"
else
  [ "$(size_of "$splash")" = 568x372 ] || fail "the first window is $(size_of "$splash"), not the splash"
  [ "$(title_of "$splash")" = Orlenvo ] || fail "the splash is called '$(title_of "$splash")'"
  sizes=$(icon_sizes "$splash")
  [ "$sizes" = "32x32 16x16 22x22 24x24 48x48 64x64 128x128 256x256" ] ||
    fail "the splash's icon sizes are '$sizes'"
  close_by_wm "$splash"
  if ! main=$(wait_shown 1 "$splash") || [ "$(size_of "$main")" != 167x170 ]; then
    fail "closing the splash did not lead to the main window"
  else
    [ "$(title_of "$main")" = Orlenvo ] || fail "the main window is called '$(title_of "$main")'"
    close_by_wm "$main"
    if ! wait_end; then
      fail "closing the main window did not end the program"
    else
      [ "$status" -eq 0 ] || fail "closing the main window ended the program with status $status"
    fi
  fi
fi
# Gone before the next run, so that its windows are not taken for the next run's.
kill "$pid" 2>/dev/null || true
wait_end || { kill -KILL "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }

# A message box over the main window: a failed playback device, then Play.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/full SDL_DISKAUDIOFILEIN=/dev/zero \
  "$program" Rirav >"$work/run2.log" 2>&1 &
pid=$!
pids+=($pid)
if ! main=$(wait_shown 1); then
  fail "no main window came up"
else
  read -r screen_w screen_h < <(xdotool getdisplaygeometry)
  # Play's middle, the main window sitting at the bottom right.
  xdotool mousemove $((screen_w - 166 + 60)) $((screen_h - 196 + 85)) click 1
  if ! both=$(wait_shown 2); then
    fail "no message box came up"
  else
    box=$(grep -vx "$main" <<<"$both")
    [ "$(title_of "$box")" = Orlenvo ] || fail "the box is called '$(title_of "$box")'"
    owner=$(xprop -id "$box" WM_TRANSIENT_FOR | sed -n 's/.*# //p')
    [ "$((owner))" -eq "$main" ] || fail "the box is transient for '$owner', not the main window"
    xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
      fail "the box has a taskbar entry: $(xprop -id "$box" _NET_WM_STATE)"
    actions=$(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS)
    if grep -qE 'MAXIMIZE|RESIZE' <<<"$actions"; then
      fail "the box can be resized or maximised: $actions"
    fi
    xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
    xdotool key Return
    wait_shown 1 "$box" >/dev/null || fail "Return did not close the box"
  fi
  close_by_wm "$main"
  wait_end || fail "the program did not end after the message box"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s); logs in $work"
  exit 1
fi
echo "the window manager shows Orlenvo, closes each window as the program means, and keeps the box with its window"
