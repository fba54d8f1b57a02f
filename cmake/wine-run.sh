#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's own prefix (ORLENVO_WINEPREFIX, else
# wine-prefix/ beside the program's build tree), making the prefix on first use. In the prefix
# the X11 driver leaves windows unmanaged: with no window manager, Wine would otherwise wait two
# seconds in every DestroyWindow for one to answer.
#   wine-run.sh PROGRAM.exe ARGS...
#   wine-run.sh --prepare BUILD_DIR    makes BUILD_DIR's prefix now and runs nothing
set -euo pipefail
program=$1
shift
prepare_only=0
if [ "$program" = --prepare ]; then
  prepare_only=1
  program=$1/none.exe
  shift
fi

wine_program() {
  local candidate
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && { echo "$candidate"; return 0; }
  done
  echo "wine-run.sh: Wine is not installed" >&2
  return 1
}

find_prefix() {
  local dir
  dir=$(cd "$(dirname "$program")" && pwd)
  while [ "$dir" != / ]; do
    [ -f "$dir/CMakeCache.txt" ] && { echo "$dir/wine-prefix"; return 0; }
    dir=$(dirname "$dir")
  done
  echo "$PWD/wine-prefix"
}

wine=$(wine_program)
export WINEPREFIX=${ORLENVO_WINEPREFIX:-$(find_prefix)}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ ! -f "$WINEPREFIX/.orlenvo-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.orlenvo-ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
      "${wine%/*}/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null || true
      touch "$WINEPREFIX/.orlenvo-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
[ "$prepare_only" = 0 ] || exit 0
exec "$wine" "$program" "$@"
