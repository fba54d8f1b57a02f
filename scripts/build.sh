# Sourced by run.sh and test.sh: the number of parallel build and test jobs, and the
# configuration of a build tree.

# ORLENVO_JOBS, when set, is the number of jobs; otherwise one per core.
build_jobs() {
  local jobs=${ORLENVO_JOBS:-$(nproc)}
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "ORLENVO_JOBS must be a whole number of jobs of 1 or more, not '$jobs'" >&2
    return 1
  fi
  echo "$jobs"
}

# configure DIR CMAKE_ARGS...: configures the tree in DIR, quietly unless it fails.
configure() {
  local dir=$1 log
  shift
  if ! log=$(cmake -S . -B "$dir" "$@" 2>&1); then
    echo "$log" >&2
    return 1
  fi
}
