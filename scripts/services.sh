# Sourced by test.sh and the benchmarks: starts a virtual display and a sound server of this run's
# own (never the desktop the script was started from: the tests click and type), with their
# logs and sockets in a folder of the run's own, ORLENVO_RUN_DIR. When the calling script exits
# the servers are stopped and the folder is removed, unless the script failed: then it is kept
# and the script says where.
SERVICE_PIDS=()
ORLENVO_RUN_DIR=

stop_services() {
  local status=$? pid
  for pid in "${SERVICE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Ended before their folder goes, so none writes into a folder that is gone.
  for pid in "${SERVICE_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  SERVICE_PIDS=()
  if [ -n "$ORLENVO_RUN_DIR" ] && [ -d "$ORLENVO_RUN_DIR" ]; then
    if [ "$status" = 0 ]; then
      rm -rf "$ORLENVO_RUN_DIR"
    else
      echo "the logs of this run are kept in $ORLENVO_RUN_DIR" >&2
    fi
  fi
  return "$status"
}
trap stop_services EXIT

# The run's folder, made on first use.
run_dir() {
  if [ -z "$ORLENVO_RUN_DIR" ]; then
    ORLENVO_RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/orlenvo-run.XXXXXX")
    export ORLENVO_RUN_DIR
  fi
}

start_display() {
  run_dir
  local number="$ORLENVO_RUN_DIR/xvfb.display" i
  # -displayfd: the server takes a free display number itself and writes it once it listens.
  # -noreset: by default the server resets when its last client leaves, and refuses the
  # clients that connect meanwhile (one test's window closing, the next one's opening).
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$number" >"$ORLENVO_RUN_DIR/xvfb.log" 2>&1 &
  SERVICE_PIDS+=($!)
  for i in $(seq 100); do
    if grep -q '^[0-9][0-9]*$' "$number" 2>/dev/null; then
      export DISPLAY=":$(cat "$number")"
      xdpyinfo >/dev/null 2>&1 && return 0
    fi
    kill -0 "${SERVICE_PIDS[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "could not start Xvfb (see $ORLENVO_RUN_DIR/xvfb.log)" >&2
  return 1
}

start_sound_server() {
  run_dir
  local dir="$ORLENVO_RUN_DIR/sound" i
  export XDG_RUNTIME_DIR="$dir"
  export PULSE_RUNTIME_PATH="$dir/pulse"
  export PULSE_SERVER="unix:$dir/pulse/native"
  mkdir -p "$PULSE_RUNTIME_PATH"
  HOME="$dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no --log-target=stderr \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse/native" \
    -L "module-null-sink sink_name=orlenvo_null rate=22050 channels=1" \
    -L "module-always-sink" >"$ORLENVO_RUN_DIR/pulse.log" 2>&1 &
  SERVICE_PIDS+=($!)
  for i in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "${SERVICE_PIDS[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "could not start PulseAudio (see $ORLENVO_RUN_DIR/pulse.log)" >&2
    return 1
  fi
  pactl set-default-sink orlenvo_null >/dev/null
  pactl set-default-source orlenvo_null.monitor >/dev/null
}
