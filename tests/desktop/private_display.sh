# Sourced by the desktop checks that need an X display of their own: starts Xvfb on a free
# display number far from the usual ones (another client there would move our pointer),
# exports DISPLAY and adds the server's pid to `pids`. Every process a check adds to `pids`
# is ended when the check exits.
#   start_private_display LOG_FILE [WIDTHxHEIGHT]
pids=()
end_private_processes() {
  local pid i alive
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # One that is still there after two seconds is killed: a check never leaves a process behind.
  for ((i = 0; i < 20; i++)); do
    alive=no
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && { alive=yes; break; }; done
    [ "$alive" = no ] && return 0
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
}
trap end_private_processes EXIT

start_private_display() {
  local log=$1 size=${2:-1024x768} n i
  for n in $(shuf -i 400-899 -n 40); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: else the server resets when its last client leaves, refusing who comes then.
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >"$log" 2>&1 &
    pids+=($!)
    for i in $(seq 50); do
      kill -0 "${pids[-1]}" 2>/dev/null || break  # taken meanwhile: try another
      # Answering, and ours: a check that took the number meanwhile would answer too. The lock
      # file holds the pid of the server that has the number.
      if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "${pids[-1]}" ] &&
        DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
  done
  echo "could not start Xvfb" >&2
  return 1
}
