#!/usr/bin/env bash
# The layering check on small trees: a clean one passes, and each back-include added to it
# makes the check fail and name the file.
#   check_layers_test.sh PATH/TO/check_layers.sh
set -euo pipefail

check=${1:?usage: check_layers_test.sh check_layers.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree that keeps every rule, with the includes each layer may have.
make_clean_tree() {
  local t=$1
  mkdir -p "$t"/{app,audio,skin,assets} "$t"/platform/{services,components}
  mkdir -p "$t"/platform/backend/{sdl,headless,win32,sndfile}
  printf '#include <vector>\n#include <cstdint>\n' >"$t/platform/services/Loop.h"
  printf '#include "platform/services/Loop.h"\n' >"$t/platform/components/Forms.h"
  printf '#include <SDL.h>\n#include <unistd.h>\n#include "platform/services/Loop.h"\n' \
    >"$t/platform/backend/sdl/SdlLoop.cpp"
  printf '#include "platform/components/Forms.h"\n#include <SDL.h>\n' \
    >"$t/platform/backend/sdl/SdlEnvironment.cpp"
  printf '#include <sndfile.h>\n#include <samplerate.h>\n#include "platform/services/Loop.h"\n' \
    >"$t/platform/backend/sndfile/SndfileReader.cpp"
  printf '#include "platform/components/Forms.h"\n' >"$t/platform/backend/headless/HeadlessEnvironment.h"
  printf '#include <windows.h>\n#include <mmsystem.h>\n' >"$t/platform/backend/win32/Win32Api.h"
  printf '#include "platform/backend/win32/Win32Api.h"\n#include <mutex>\n' \
    >"$t/platform/backend/win32/Win32Loop.cpp"
  # A mention in a comment is no include.
  printf '#include "platform/components/Forms.h"\n// not #include <SDL.h>\n' >"$t/audio/AudioIO.h"
  printf '#include "audio/AudioIO.h"\n#include <string>\n' >"$t/skin/Skin.h"
  printf '#include <array>\n' >"$t/assets/Assets.h"
  printf '#include "platform/backend/sdl/SdlEnvironment.h"\n#include "skin/Skin.h"\n' >"$t/app/Main.cpp"
}

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

make_clean_tree "$work/clean"
if ! out=$("$check" "$work/clean" 2>&1); then
  fail "the clean tree is refused: $out"
fi
if "$check" "$work/empty-root-that-is-not-there" >/dev/null 2>&1; then
  fail "a root without program code passes"
fi

# Each case: the file added to a clean tree | its include line.
cases=(
  'audio/Bad.cpp|#include <SDL.h>'
  'app/Bad.cpp|#include "SDL.h"'
  'audio/Bad.cpp|#include <pulse/pulseaudio.h>'
  'app/Bad.cpp|#include <sndfile.h>'
  'platform/services/Bad.cpp|#include <sndfile.h>'
  'platform/services/Bad.h|#include <samplerate.h>'
  'platform/components/Bad.cpp|#include "samplerate.h"'
  'skin/Bad.h|#include <X11/Xlib.h>'
  'app/Bad.cpp|#include <unistd.h>'
  'assets/Bad.cpp|#include <sys/mman.h>'
  'platform/services/Bad.cpp|#include <poll.h>'
  'platform/components/Bad.cpp|  #  include <windows.h>'
  'platform/components/Bad.h|#include <mmsystem.h>'
  'platform/services/Bad.h|#include "platform/components/Forms.h"'
  'platform/services/Bad.h|#include "platform/backend/sdl/SdlLoop.h"'
  'platform/components/Bad.h|#include "platform/backend/headless/HeadlessEnvironment.h"'
  'platform/components/Bad.cpp|#include "audio/AudioIO.h"'
  'platform/services/Bad.cpp|#include "app/Unit1.h"'
  'platform/backend/sdl/Bad.cpp|#include "skin/Skin.h"'
  'platform/backend/sdl/SdlWaveOut.cpp|#include "platform/components/Forms.h"'
  'platform/backend/win32/Win32Loop.cpp|#include <windows.h>'
  'platform/backend/win32/Win32Wave.cpp|#include <mmsystem.h>'
)
n=0
for c in "${cases[@]}"; do
  file=${c%%|*}
  line=${c#*|}
  n=$((n + 1))
  tree="$work/case$n"
  make_clean_tree "$tree"
  printf '%s\n' "$line" >>"$tree/$file"
  if out=$("$check" "$tree" 2>&1); then
    fail "$file with '$line' passes"
  elif [[ "$out" != *"$file:"* ]]; then
    fail "$file with '$line' fails without naming the file: $out"
  fi
done

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "check_layers_test: the clean tree passes, all $n back-includes are caught"
