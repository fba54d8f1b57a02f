# Sourced by the desktop checks: problems counted as they are found, so that one run shows
# them all, and waits for a condition with a time limit in place of fixed sleeps.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# wait_until SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds; false
# when it has not within SECONDS.
wait_until() {
  local tries=$(($1 * 10)) i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# end_program PID NAME: asks the program to end as a session does (SIGTERM) and fails when it
# is still there after 10 s; then it is killed.
end_program() {
  local pid=$1 name=$2 i
  kill "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  fail "$name did not end within 10 s of SIGTERM"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
