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
