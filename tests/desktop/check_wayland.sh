#!/usr/bin/env bash
# The built program on a Wayland compositor (SDL_VIDEODRIVER=wayland): Weston nested in a
# private Xvfb, whose pointer xdotool drives, and whose scene graph (weston-debug) tells where
# each window is. Splash button, drag by the picture, Off; first on an output of scale 1, then
# on one of scale 2, where every window is twice its size and each of its pixels an exact
# 2 x 2 block of the picture at scale 1. Outside their shape the windows are transparent: a
# corner shows the desktop's colour, never the picture's yellow key, and the pointer there
# belongs to the desktop beneath. A message box has a title bar, and dragging it moves the box.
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
# One plain colour behind the windows: what shows through them is known.
background=3060A0
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-image=%s\nbackground-color=0xff%s\n' \
  "$work/no-image" "$background" >"$work/weston.ini"

# In a sanitizer build: SDL presents through the GL driver on Wayland, which is unloaded at
# exit, so its allocations cannot be told apart from the program's; leaks are checked on X11.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi

# Weston's scene graph as it is now.
scene() {
  WAYLAND_DISPLAY=$socket weston-debug scene-graph 2>/dev/null
}
# Where the topmost window is on the screen, in its pixels: "WxH X Y", or nothing.
window_box() {
  scene | awk -v s="$s" '
    /role xdg_toplevel/ { found = 1; next }
    found && /position:/ {
      gsub(/->|[(),]/, " ")
      print ($4 - $2) * s "x" ($5 - $3) * s, $2 * s, $3 * s
      exit
    }'
}
# The process whose cursor shows: the client under the pointer.
cursor_owner() {
  scene | sed -n 's/.*role wl_pointer-cursor, PID \([0-9]*\),.*/\1/p' | head -n 1
}
# The colour of the screen's pixel (X, Y), as RRGGBB.
pixel_at() {
  import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
    sed -n 's/.* #\([0-9A-F]\{6\}\).*/\1/p' | head -n 1
}
# The desktop is up (its bottom right corner, far from the pointer, shows its colour).
desktop_shown() {
  [ "$(pixel_at $((1000 * s - 5)) $((740 * s - 5)))" = "$background" ]
}
# Waits until a window of the given size shows with its picture (its middle is not the
# desktop); prints "X Y".
wait_window() {
  local size=$1 box i w h
  for i in $(seq "${2:-100}"); do
    box=$(window_box)
    if [ "${box%% *}" = "$size" ]; then
      read -r w h <<<"${size/x/ }"
      set -- $box
      if [ "$(pixel_at $(($2 + w / 2)) $(($3 + h / 2)))" != "$background" ]; then
        echo "$2 $3"
        return 0
      fi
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

# check_corners NAME W H: in the window kept by check_picture, the four corner pixels (outside
# the picture's shape) show the desktop behind, and no pixel is the picture's yellow key.
check_corners() {
  local file="$work/$1-$s.png" right=$(($2 * s - 1)) bottom=$(($3 * s - 1)) corner colour yellow
  for corner in "0,0" "$right,0" "0,$bottom" "$right,$bottom"; do
    colour=$(convert "$file" -format "%[hex:p{$corner}]" info: 2>/dev/null | cut -c1-6)
    [ "$colour" = "$background" ] ||
      fail "scale $s: the $1's corner ($corner) is $colour, not the desktop's $background behind it"
  done
  yellow=$(convert "$file" -alpha off -fill black +opaque '#FFFF00' -fill white -opaque '#FFFF00' \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null)
  [ "$yellow" = 0 ] || fail "scale $s: $yellow pixels of the $1 show the yellow key colour"
}

# check_pointer_owner X Y WHO WHAT: with the pointer at (X, Y) the cursor is `WHO`'s (a pid,
# or "other" for anyone but the program).
check_pointer_owner() {
  local owner i
  pointer_to "$1" "$2"
  for i in $(seq 20); do
    owner=$(cursor_owner)
    if [ "$3" = other ]; then
      [ -n "$owner" ] && [ "$owner" != "$pid" ] && return 0
    else
      [ "$owner" = "$3" ] && return 0
    fi
    sleep 0.1
  done
  fail "scale $s: $4 (the cursor is pid ${owner:-none}'s, the program is $pid)"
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
  check_corners splash 568 372
  # The splash's button.
  if ! read -r x y < <(click_at $(at "$x" "$y" 284 268) $((167 * s))x$((170 * s))); then
    fail "scale $s: the splash's button did not lead to the main window"
  else
    # The main window as shown, the pointer off it.
    pointer_to $((x > 500 * s ? x - 60 * s : x + 230 * s)) $((y + 85 * s))
    check_picture main 167 170 "$x" "$y"
    check_corners main 167 170
    # Only the picture takes the pointer: over a corner it is the desktop's beneath.
    check_pointer_owner $(at "$x" "$y" 0 0) other "the main window's transparent corner takes the pointer"
    check_pointer_owner $(at "$x" "$y" 20 30) "$pid" "the main window's picture does not take the pointer"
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

# exercise_box: a message box (for a model file that is no sound) on the output of scale `s`
# with the program `pid`: a title bar shows along its top, and dragging by it moves the box.
exercise_box() {
  local box w h x y nx ny px py dx dy=90 try bare
  for try in $(seq 100); do
    box=$(window_box)
    if [ -n "$box" ]; then
      read -r w h x y <<<"${box/x/ }"
      [ "$(pixel_at $((x + w / 2)) $((y + h / 2)))" != "$background" ] && break
    fi
    box=
    sleep 0.1
  done
  if [ -z "$box" ]; then
    fail "scale $s: no message box showed"
    return
  fi
  pointer_to $((10 * s)) $((10 * s))
  # The box with what lies above it, for the eye.
  grab "$w" $((h + 40 * s)) "$x" $((y - 40 * s)) "$work/box-$s.png"
  # The title bar: the rows above the box, as wide as the box, show nothing of the desktop.
  grab "$w" $((16 * s)) "$x" $((y - 20 * s)) "$work/box-title-$s.png"
  bare=$(convert "$work/box-title-$s.png" -alpha off -fill black +opaque "#$background" \
    -fill white -opaque "#$background" -format '%[fx:round(mean*w*h)]' info: 2>/dev/null)
  [ "$bare" = 0 ] || fail "scale $s: no title bar above the message box ($bare pixels of the desktop there)"
  # Dragged by its title bar (left of its title), the box moves with the pointer.
  dx=$((x > 300 * s ? -60 : 60))
  for try in 1 2 3; do
    px=$((x + 30 * s)) py=$((y - 12 * s))
    pointer_to $((px + 40)) $((py + 40))
    pointer_to "$px" "$py"
    xdotool mousedown 1 sleep 0.2 \
      mousemove $((px + dx / 2)) $((py + dy / 2)) sleep 0.2 \
      mousemove $((px + dx)) $((py + dy)) sleep 0.3 mouseup 1
    sleep 0.3
    read -r nx ny < <(window_box | awk '{print $2, $3}')
    [ "${nx:-$x}" -ne "$x" ] || [ "${ny:-$y}" -ne "$y" ] && break
  done
  [ "${nx:-}" = $((x + dx)) ] && [ "${ny:-}" = $((y + dy)) ] ||
    fail "scale $s: dragging the box's title bar by ($dx, $dy) moved it from ($x, $y) to (${nx:-?}, ${ny:-?})"
}

# run_on_output SCALE: Weston with an output of that scale, the program on it.
run_on_output() {
  local s=$1 socket="orlenvo-test-$1" weston_pid pid
  # --debug: its scene graph is read through weston-debug.
  weston --config="$work/weston.ini" --backend=x11-backend.so --socket="$socket" --debug \
    --width=1000 --height=740 --scale="$s" >"$work/weston-$s.log" 2>&1 &
  weston_pid=$!
  pids+=($weston_pid)
  for i in $(seq 100); do [ -S "$work/runtime/$socket" ] && break; sleep 0.1; done
  [ -S "$work/runtime/$socket" ] || { cat "$work/weston-$s.log"; echo "Weston did not start"; exit 1; }
  wait_until 10 desktop_shown || { cat "$work/weston-$s.log"; echo "Weston's desktop did not show"; exit 1; }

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
  end_program "$pid" "scale $s: the program"

  WAYLAND_DISPLAY=$socket SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy "$program" Rirav \
    "$work/no-sound.wav" >"$work/program-box-$s.log" 2>&1 &
  pid=$!
  pids+=($pid)
  exercise_box
  # Ended while its box is up: it quits there, and shows no main window to a desktop that goes.
  end_program "$pid" "scale $s: the program with its box up"
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
}

echo "not a sound file" >"$work/no-sound.wav"
run_on_output 1
[ "$failures" -eq 0 ] && run_on_output 2

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s); logs and screens in $work"
  exit 1
fi
echo "on Wayland at scales 1 and 2 the windows show, the buttons work and the picture drags the window;"
echo "at scale 2 each pixel is an exact 2 x 2 block of the picture at scale 1; outside their shape"
echo "the windows show the desktop and leave it the pointer; a message box has a title bar that moves it"
