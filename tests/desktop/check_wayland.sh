#!/usr/bin/env bash
# The built program on a Wayland compositor (SDL_VIDEODRIVER=wayland): Weston nested in a
# private Xvfb, whose pointer xdotool drives. The windows show unshaped, so the picture's
# yellow corners mark where each window is. Splash button, drag by the picture, Off; first
# on an output of scale 1, then on one of scale 2, where every window is twice its size and
# each of its pixels an exact 2 x 2 block of the picture at scale 1.
#   check_wayland.sh PROGRAM WORK_DIR
set -euo pipefail
program=$1 work=$2
rm -rf "$work"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"

source "$(dirname "$0")/check_helpers.sh"
source "$(dirname "$0")/private_display.sh"
# Room for Weston's window of 1000 x 740 points at scale 2.
start_private_display "$work/xvfb.log" 2048x1536
export XDG_RUNTIME_DIR="$work/runtime"
# Weston's headless backend has no input seat (and SDL 2.26 cannot start without one): the
# X11 backend takes its pointer from the X server.
# No panel: a press that Weston places wrongly (see click_at) must not start its launcher.
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' >"$work/weston.ini"

# In a sanitizer build: SDL presents through the GL driver on Wayland, which is unloaded at
# exit, so its allocations cannot be told apart from the program's; leaks are checked on X11.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi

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

# The screen's area W H X Y into a PNG file.
grab() {
  import -window root png:- 2>/dev/null | convert - -crop "$1x$2+$3+$4" +repage "$5"
}

# check_picture NAME W H X Y: keeps the window of W x H of the program's pixels at (X, Y) on
# the screen as NAME-SCALE.png; above scale 1, each block must be of one colour and the blocks
# the picture at scale 1.
check_picture() {
  local name=$1 file="$work/$1-$s.png" blurred differ
  grab $(($2 * s)) $(($3 * s)) "$4" "$5" "$file"
  [ "$s" -gt 1 ] || return 0
  convert "$file" -sample "$((100 / s))%" "$work/$name-$s-unscaled.png"
  convert "$work/$name-$s-unscaled.png" -sample "$((100 * s))%" "$work/$name-$s-blocks.png"
  blurred=$(compare -metric AE "$file" "$work/$name-$s-blocks.png" null: 2>&1) || true
  [ "$blurred" = 0 ] || fail "scale $s: $blurred pixels of the $name are not in exact blocks"
  differ=$(compare -metric AE "$work/$name-1.png" "$work/$name-$s-unscaled.png" null: 2>&1) || true
  [ "$differ" = 0 ] || fail "scale $s: the $name's blocks differ from its picture at scale 1 in $differ pixels"
}

# at LEFT TOP X Y: the middle of the block of the program's pixel (X, Y) of the window at
# (LEFT, TOP), at scale `s`.
at() { echo $(($1 + $3 * s + s / 2)) $(($2 + $4 * s + s / 2)); }

# exercise: splash, its button, the main window, a drag and Off, on the output of scale `s`
# with the program `pid` (run_on_output's).
exercise() {
  local x y nx ny px py dx dy moved ended try i status
  if ! read -r x y < <(wait_window $((568 * s))x$((372 * s))); then
    fail "scale $s: no splash showed"
    return
  fi
  # The splash as shown, the pointer off it (to the compositor's corner).
  pointer_to $((10 * s)) $((10 * s))
  check_picture splash 568 372 "$x" "$y"
  # The splash's button.
  if ! read -r x y < <(click_at $(at "$x" "$y" 284 268) $((167 * s))x$((170 * s))); then
    fail "scale $s: the splash's button did not lead to the main window"
  else
    # The main window as shown, the pointer off it.
    pointer_to $((x > 500 * s ? x - 60 * s : x + 230 * s)) $((y + 85 * s))
    check_picture main 167 170 "$x" "$y"
    # Drag by the picture (left of the minimise button), towards the middle of the screen;
    # as with clicks, up to three tries. The window moves by the pointer's own distance.
    dx=$((x > 500 * s ? -120 : 120))
    dy=$((y > 370 * s ? -60 : 60))
    moved=
    for try in 1 2 3; do
      read -r px py < <(at "$x" "$y" 20 30)
      pointer_to $((px + 40)) $((py + 40))
      pointer_to "$px" "$py"
      xdotool mousedown 1 sleep 0.2 \
        mousemove $((px + dx / 2)) $((py + dy / 2)) sleep 0.2 \
        mousemove $((px + dx)) $((py + dy)) sleep 0.3 mouseup 1
      if ! read -r nx ny < <(wait_window $((167 * s))x$((170 * s))); then
        nx=
        break
      fi
      if [ "$nx" -ne "$x" ] || [ "$ny" -ne "$y" ]; then
        moved=yes
        break
      fi
    done
    if [ -z "${nx:-}" ]; then
      fail "scale $s: the main window went after the drag"
    else
      [ $((nx - x)) -eq "$dx" ] && [ $((ny - y)) -eq "$dy" ] ||
        fail "scale $s: dragging by ($dx, $dy) moved the window from ($x, $y) to ($nx, $ny)"
      # Off.
      ended=
      for try in 1 2 3; do
        read -r px py < <(at "$nx" "$ny" 128 54)
        pointer_to $((px + 40 * s)) $((py + 40 * s))
        pointer_to "$px" "$py"
        xdotool click 1
        for i in $(seq 30); do
          kill -0 "$pid" 2>/dev/null || { ended=yes; break; }
          sleep 0.1
        done
        [ -n "$ended" ] && break
      done
      if [ -z "$ended" ]; then
        fail "scale $s: Off did not end the program"
      else
        status=0
        wait "$pid" || status=$?
        [ "$status" -eq 0 ] || fail "scale $s: Off ended the program with status $status"
      fi
    fi
  fi
}

# run_on_output SCALE: Weston with an output of that scale, the program on it.
run_on_output() {
  local s=$1 socket="orlenvo-test-$1" weston_pid pid
  weston --config="$work/weston.ini" --backend=x11-backend.so --socket="$socket" \
    --width=1000 --height=740 --scale="$s" >"$work/weston-$s.log" 2>&1 &
  weston_pid=$!
  pids+=($weston_pid)
  for i in $(seq 100); do [ -S "$work/runtime/$socket" ] && break; sleep 0.1; done
  [ -S "$work/runtime/$socket" ] || { cat "$work/weston-$s.log"; echo "Weston did not start"; exit 1; }
  sleep 0.5 # the shell comes up

  # Weston takes up the pointer when it enters its window: out and in again.
  pointer_to $((1000 * s + 15)) $((740 * s + 20))
  pointer_to $((500 * s)) $((400 * s))

  WAYLAND_DISPLAY=$socket SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy "$program" \
    >"$work/program-$s.log" 2>&1 &
  pid=$!
  pids+=($pid)
  exercise
  if [ "$failures" -ne 0 ]; then
    import -window root "$work/screen-$s.png" 2>/dev/null || true
    echo "pointer: $(xdotool getmouselocation 2>&1)"
  fi
  kill "$pid" "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
}

run_on_output 1
[ "$failures" -eq 0 ] && run_on_output 2

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s); logs and screens in $work"
  exit 1
fi
echo "on Wayland at scales 1 and 2 the windows show, the buttons work and the picture drags the window;"
echo "at scale 2 each pixel is an exact 2 x 2 block of the picture at scale 1"
