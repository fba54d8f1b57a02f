#!/usr/bin/env bash
# The built program on a Wayland compositor (SDL_VIDEODRIVER=wayland): Weston nested in a
# private Xvfb, whose pointer xdotool drives. The windows show unshaped, so the picture's
# yellow corners mark where each window is. Splash button, drag by the picture, Off.
#   check_wayland.sh PROGRAM WORK_DIR
set -euo pipefail
program=$1 work=$2
rm -rf "$work"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
# Weston's headless backend has no input seat (and SDL 2.26 cannot start without one): the
# X11 backend takes its pointer from the X server.
weston --backend=x11-backend.so --socket=orlenvo-test --width=1000 --height=740 --idle-time=0 \
  >"$work/weston.log" 2>&1 &
pids+=($!)
for i in $(seq 100); do [ -S "$work/runtime/orlenvo-test" ] && break; sleep 0.1; done
[ -S "$work/runtime/orlenvo-test" ] || { cat "$work/weston.log"; echo "Weston did not start"; exit 1; }
sleep 0.5  # the shell's panel comes up

# Where the window with the picture's pure yellow corners is: "WxH X Y", or nothing.
window_box() {
  import -window root png:- 2>/dev/null | convert - -fill black +opaque '#FFFF00' -trim info: 2>/dev/null |
    awk '{split($4, p, "+"); print $3, p[2], p[3]}'
}
# Waits until a window of the given size shows; prints "X Y".
wait_window() {
  local size=$1 box i
  for i in $(seq 100); do
    box=$(window_box)
    if [ "${box%% *}" = "$size" ]; then
      echo "${box#* }"
      return 0
    fi
    sleep 0.1
  done
  echo "last seen: '$box'" >&2
  return 1
}

WAYLAND_DISPLAY=orlenvo-test SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy "$program" \
  >"$work/program.log" 2>&1 &
pid=$!
pids+=($pid)
if ! read -r x y < <(wait_window 568x372); then
  fail "no splash showed"
else
  # The splash's button.
  xdotool mousemove $((x + 284)) $((y + 268)) click 1
  if ! read -r x y < <(wait_window 167x170); then
    fail "the splash's button did not lead to the main window"
  else
    # Drag by the picture (left of the minimise button), towards the middle of the screen.
    dx=$((x > 512 ? -120 : 120))
    dy=$((y > 384 ? -60 : 60))
    xdotool mousemove $((x + 20)) $((y + 30)) mousedown 1 sleep 0.2 \
      mousemove $((x + 20 + dx / 2)) $((y + 30 + dy / 2)) sleep 0.2 \
      mousemove $((x + 20 + dx)) $((y + 30 + dy)) sleep 0.3 mouseup 1
    if ! read -r nx ny < <(wait_window 167x170); then
      fail "the main window went after the drag"
    else
      [ $((nx - x)) -eq "$dx" ] && [ $((ny - y)) -eq "$dy" ] ||
        fail "dragging by ($dx, $dy) moved the window from ($x, $y) to ($nx, $ny)"
      # Off.
      xdotool mousemove $((nx + 128)) $((ny + 54)) click 1
      ended=
      for i in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || { ended=yes; break; }
        sleep 0.1
      done
      if [ -z "$ended" ]; then
        fail "Off did not end the program"
      else
        status=0
        wait "$pid" || status=$?
        [ "$status" -eq 0 ] || fail "Off ended the program with status $status"
      fi
    fi
  fi
fi

if [ "$failures" -ne 0 ]; then
  import -window root "$work/screen.png" 2>/dev/null || true
  echo "$failures problem(s); logs and screen in $work"
  exit 1
fi
echo "on Wayland the windows show, the buttons work and the picture drags the window"
