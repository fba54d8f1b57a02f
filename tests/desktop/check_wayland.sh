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

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

source "$(dirname "$0")/private_display.sh"
start_private_display "$work/xvfb.log"
export XDG_RUNTIME_DIR="$work/runtime"
# Weston's headless backend has no input seat (and SDL 2.26 cannot start without one): the
# X11 backend takes its pointer from the X server.
# No panel: a press that Weston places wrongly (see click_at) must not start its launcher.
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' >"$work/weston.ini"
weston --config="$work/weston.ini" --backend=x11-backend.so --socket=orlenvo-test \
  --width=1000 --height=740 >"$work/weston.log" 2>&1 &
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
  for i in $(seq "${2:-100}"); do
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

pointer_to() {
  xdotool mousemove "$1" "$2" sleep 0.3
}
# Weston nested in X now and then misses the motion before a press and places the press where
# its pointer was: click_at X Y SIZE clicks until a window of SIZE shows (three tries), the
# pointer going off and back between tries. Prints the new window's "X Y".
click_at() {
  local try
  for try in 1 2 3; do
    pointer_to $(($1 + 40)) $(($2 + 40))
    pointer_to "$1" "$2"
    xdotool click 1
    if wait_window "$3" 30 2>/dev/null; then
      return 0
    fi
  done
  return 1
}

# Weston takes up the pointer when it enters its window: out and in again.
pointer_to 1015 760
pointer_to 500 400

# In a sanitizer build: SDL presents through the GL driver on Wayland, which is unloaded at
# exit, so its allocations cannot be told apart from the program's; leaks are checked on X11.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
WAYLAND_DISPLAY=orlenvo-test SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy "$program" \
  >"$work/program.log" 2>&1 &
pid=$!
pids+=($pid)
if ! read -r x y < <(wait_window 568x372); then
  fail "no splash showed"
else
  # The splash's button.
  if ! read -r x y < <(click_at $((x + 284)) $((y + 268)) 167x170); then
    fail "the splash's button did not lead to the main window"
  else
    # Drag by the picture (left of the minimise button), towards the middle of the screen;
    # as with clicks, up to three tries.
    dx=$((x > 500 ? -120 : 120))
    dy=$((y > 370 ? -60 : 60))
    moved=
    for try in 1 2 3; do
      pointer_to $((x + 60)) $((y + 70))
      pointer_to $((x + 20)) $((y + 30))
      xdotool mousedown 1 sleep 0.2 \
        mousemove $((x + 20 + dx / 2)) $((y + 30 + dy / 2)) sleep 0.2 \
        mousemove $((x + 20 + dx)) $((y + 30 + dy)) sleep 0.3 mouseup 1
      if ! read -r nx ny < <(wait_window 167x170); then
        break
      fi
      if [ "$nx" -ne "$x" ] || [ "$ny" -ne "$y" ]; then
        moved=yes
        break
      fi
    done
    if [ -z "${nx:-}" ]; then
      fail "the main window went after the drag"
    else
      [ $((nx - x)) -eq "$dx" ] && [ $((ny - y)) -eq "$dy" ] ||
        fail "dragging by ($dx, $dy) moved the window from ($x, $y) to ($nx, $ny)"
      # Off.
      ended=
      for try in 1 2 3; do
        pointer_to $((nx + 90)) $((ny + 90))
        pointer_to $((nx + 128)) $((ny + 54))
        xdotool click 1
        for i in $(seq 30); do
          kill -0 "$pid" 2>/dev/null || { ended=yes; break; }
          sleep 0.1
        done
        [ -n "$ended" ] && break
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
  echo "pointer: $(xdotool getmouselocation 2>&1)"
  echo "$failures problem(s); logs and screen in $work"
  exit 1
fi
echo "on Wayland the windows show, the buttons work and the picture drags the window"
