#!/usr/bin/env bash
# README's two commands, run.sh and test.sh, on a small stand-in project: each alone and in
# either order, each must do its job, and the install line must work after either.
#   check_setup_scripts.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
export ORLENVO_JOBS=2

source "$(dirname "$0")/check_helpers.sh"

# A fresh copy of the scripts around the stand-in project.
fresh() {
  rm -rf "$work"
  mkdir -p "$work/tree"
  cp "$source_dir/run.sh" "$source_dir/test.sh" "$work/tree/"
  cp -r "$source_dir/scripts" "$work/tree/"
  cp "$source_dir/tests/desktop/setup_fixture/"* "$work/tree/"
}

# step NAME COMMAND...: runs a command in the tree; its output is kept in $work/NAME.log. The
# runs' own folders go to $work/tmp, so a failed run's kept logs go with the check's.
step() {
  local name=$1
  shift
  mkdir -p "$work/tmp"
  (cd "$work/tree" && TMPDIR="$work/tmp" "$@") >"$work/$name.log" 2>&1
}

installs() {
  local prefix="$work/prefix-$1"
  if ! step "install-$1" cmake --install build --prefix "$prefix"; then
    fail "install after $1 failed: $(tail -n 3 "$work/install-$1.log")"
  elif [ ! -x "$prefix/bin/orlenvo" ] || [ ! -f "$prefix/share/man/man1/orlenvo.1.gz" ]; then
    fail "install after $1 left out the program or its manual page"
  fi
}

runs_program() {
  step "$1" ./run.sh Rirav || fail "run.sh ($1) failed: $(tail -n 3 "$work/$1.log")"
  grep -qx 'program ran with 1 argument(s): Rirav' "$work/$1.log" ||
    fail "run.sh ($1) did not start the program with its argument"
}

runs_tests() {
  rm -f "$work/tree/test-ran"
  step "$1" ./test.sh || fail "test.sh ($1) failed: $(tail -n 3 "$work/$1.log")"
  [ -f "$work/tree/test-ran" ] || fail "test.sh ($1) ran no test"
}

fresh
runs_program run-alone
installs run-alone

fresh
runs_tests test-alone
installs test-alone

fresh
runs_program run-first
runs_tests test-after-run
installs test-after-run

fresh
runs_tests test-first
runs_program run-after-test
installs run-after-test

# No test to run is a failure, not a pass.
fresh
touch "$work/tree/no-tests"
if step no-tests ./test.sh; then
  fail "test.sh passed with no test to run"
fi
# The failed run keeps its logs and says where, and leaves nothing else.
kept=$(sed -n 's/^the logs of this run are kept in //p' "$work/no-tests.log")
if [ -z "$kept" ] || [ ! -s "$kept/ctest-build.log" ]; then
  fail "test.sh failed but did not keep its logs, or did not say where"
fi
[ "$(ls "$work/tmp")" = "$(basename "$kept")" ] || fail "test.sh runs left folders: $(ls "$work/tmp")"

# A job count that is no number is refused before anything is built.
for script in run.sh test.sh; do
  fresh
  if ORLENVO_JOBS=many step "jobs-$script" "./$script"; then
    fail "$script accepted ORLENVO_JOBS=many"
  elif ! grep -q "ORLENVO_JOBS" "$work/jobs-$script.log" || [ -d "$work/tree/build" ]; then
    fail "$script did not refuse ORLENVO_JOBS=many before building"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s); logs in $work"
  exit 1
fi
rm -rf "$work"
echo "run.sh and test.sh work alone and in either order"
