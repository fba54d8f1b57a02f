# Sourced by test.sh: starts a virtual display and a private sound server when none is there,
# and stops them again when the calling script exits.
SERVICE_PIDS=()
stop_services() {
  local pid
  for pid in "${SERVICE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_services EXIT

start_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local n
  for n in 99 98 97 96 95; do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: by default the server resets when its last client leaves, and refuses the
    # clients that connect meanwhile (one test's window closing, the next one's opening).
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/tmp/orlenvo-xvfb-$n.log 2>&1 &
    SERVICE_PIDS+=($!)
    export DISPLAY=":$n"
    local i
    for i in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  done
  echo "could not start Xvfb" >&2
  return 1
}

start_sound_server() {
  export ORLENVO_PULSE_DIR="${ORLENVO_PULSE_DIR:-$(mktemp -d /tmp/orlenvo-pulse.XXXXXX)}"
  export XDG_RUNTIME_DIR="$ORLENVO_PULSE_DIR"
  export PULSE_RUNTIME_PATH="$ORLENVO_PULSE_DIR/pulse"
  export PULSE_SERVER="unix:$ORLENVO_PULSE_DIR/pulse/native"
  if pactl info >/dev/null 2>&1; then
    return 0
  fi
  mkdir -p "$PULSE_RUNTIME_PATH"
  HOME="$ORLENVO_PULSE_DIR" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no --log-target=stderr \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$ORLENVO_PULSE_DIR/pulse/native" \
    -L "module-null-sink sink_name=orlenvo_null rate=22050 channels=1" \
    -L "module-always-sink" >/tmp/orlenvo-pulse.log 2>&1 &
  SERVICE_PIDS+=($!)
  local i
  for i in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null 2>&1 || { echo "could not start PulseAudio" >&2; return 1; }
  pactl set-default-sink orlenvo_null >/dev/null
  pactl set-default-source orlenvo_null.monitor >/dev/null
}
