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
  mkdir -p "$t"/{app,audio,skin,assets,tests/app,bench,tools,desktop} "$t"/platform/{services,components}
  mkdir -p "$t"/platform/backend/{sdl,headless,win32,sndfile,pulse,xdg,posix}
  printf '#include <vector>\n#include <cstdint>\n' >"$t/platform/services/Loop.h"
  printf '#include "platform/services/Loop.h"\n#include "Loop.h"\n' >"$t/platform/services/Loop.cpp"
  printf '#include "platform/services/Loop.h"\n' >"$t/platform/components/Forms.h"
  printf '#include "Forms.h"\n#include <string>\n' >"$t/platform/components/Forms.cpp"
  printf '#include <SDL.h>\n#include <unistd.h>\n#include "platform/services/Loop.h"\n' \
    >"$t/platform/backend/sdl/SdlLoop.cpp"
  printf '#include "platform/services/Loop.h"\n' >"$t/platform/backend/sdl/SdlLoop.h"
  printf '#include "platform/components/Forms.h"\n#include <SDL.h>\n#include "SdlLoop.h"\n' \
    >"$t/platform/backend/sdl/SdlEnvironment.cpp"
  printf '#include "platform/components/Forms.h"\n' >"$t/platform/backend/sdl/SdlEnvironment.h"
  printf '#include <sndfile.h>\n#include <samplerate.h>\n#include "platform/services/Loop.h"\n' \
    >"$t/platform/backend/sndfile/SndfileReader.cpp"
  printf '#include <pulse/pulseaudio.h>\n#include "platform/backend/pulse/PulseWave.h"\n' \
    >"$t/platform/backend/pulse/PulseWave.cpp"
  printf '#include "platform/services/Loop.h"\n' >"$t/platform/backend/pulse/PulseWave.h"
  printf '#include <pwd.h>\n#include <fstream>\n#include "platform/services/Loop.h"\n' \
    >"$t/platform/backend/xdg/XdgFolders.cpp"
  printf '#include <fcntl.h>\n#include <sys/stat.h>\n#include "platform/services/Loop.h"\n' \
    >"$t/platform/backend/posix/PosixFiles.cpp"
  printf '#include "platform/components/Forms.h"\n' >"$t/platform/backend/headless/HeadlessEnvironment.h"
  printf '#include "platform/services/Loop.h"\n' >"$t/platform/backend/headless/HeadlessClock.h"
  printf '#include <windows.h>\n#include <mmsystem.h>\n' >"$t/platform/backend/win32/Win32Api.h"
  printf '#include "platform/backend/win32/Win32Api.h"\n#include <mutex>\n' \
    >"$t/platform/backend/win32/Win32Loop.cpp"
  printf '#include "platform/components/Forms.h"\n' >"$t/platform/backend/win32/Win32Environment.h"
  # A mention in a comment is no include.
  printf '#include "platform/components/Forms.h"\n// not #include <SDL.h>\n' >"$t/audio/AudioIO.h"
  printf '#include "audio/AudioIO.h"\n#include "AudioIO.h"\n' >"$t/audio/AudioOut.cpp"
  printf '#include "platform/components/Forms.h"\n#include <string>\n' >"$t/skin/Skin.h"
  printf '#include <array>\n#include "platform/services/Loop.h"\n' >"$t/assets/Assets.h"
  printf '#include "skin/Skin.h"\n#include "audio/AudioIO.h"\n#include "assets/Assets.h"\n' \
    >"$t/app/Unit1.h"
  printf '#include "app/Unit1.h"\n#include "Unit1.h"\n#include "platform/services/Loop.h"\n' \
    >"$t/app/Unit1.cpp"
  printf '#include "platform/backend/sdl/SdlEnvironment.h"\n#include "platform/backend/pulse/PulseWave.h"\n#include "app/Unit1.h"\n' \
    >"$t/app/Main.cpp"
  printf '#include "platform/backend/win32/Win32Api.h"\n#include "platform/backend/win32/Win32Environment.h"\n' \
    >"$t/app/MainWin32.cpp"
  # The tests, benchmarks and tools may include every layer; folders without sources need no rule.
  printf '#include "platform/backend/sdl/SdlLoop.h"\n#include "app/Unit1.h"\n#include <gtest/gtest.h>\n' \
    >"$t/tests/app/Unit1Test.cpp"
  printf '#include "platform/backend/headless/HeadlessClock.h"\n#include <SDL.h>\n' >"$t/bench/LoopBench.cpp"
  printf '#include "assets/Assets.h"\n#include <cstdio>\n' >"$t/tools/encode.cpp"
  printf '[Desktop Entry]\n' >"$t/desktop/orlenvo.desktop"
  # A build tree holds generated sources and is no program folder.
  mkdir -p "$t/build-x/gen" && : >"$t/build-x/CMakeCache.txt"
  printf '#include <SDL.h>\n' >"$t/build-x/gen/Id.cpp"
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

# Each case: the file added to (or appended to) a clean tree | its line.
cases=(
  # No system or library header outside the backends.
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
  'app/Main.cpp|#include <SDL.h>'
  # The holes of the old check: the program code toward the backends and the program block.
  'audio/AudioOut.cpp|#include "platform/backend/sdl/SdlWaveSystem.h"'
  'skin/CoolButton.cpp|#include "app/Unit1.h"'
  'assets/LZRW1KH.cpp|#include "platform/backend/headless/HeadlessClock.h"'
  # Each arrow that must not be.
  'app/Unit1.cpp|#include "platform/backend/sdl/SdlEnvironment.h"'
  'app/Unit1.h|#include "platform/backend/win32/Win32Api.h"'
  'app/MainHelper.h|#include "platform/backend/sdl/SdlLoop.h"'
  'audio/AudioIn.cpp|#include "platform/backend/pulse/PulseWave.h"'
  'skin/Skin.h|#include "platform/backend/xdg/XdgFolders.h"'
  'assets/Assets.h|#include "platform/backend/sndfile/SndfileReader.h"'
  'audio/AudioIO.h|#include "app/Unit1.h"'
  'assets/Assets.h|#include "app/Main.h"'
  'skin/Skin.h|#include "audio/AudioIO.h"'
  'audio/AudioIO.h|#include "skin/Skin.h"'
  'audio/AudioIO.h|#include "assets/Assets.h"'
  'assets/Assets.h|#include "skin/Skin.h"'
  'platform/services/Bad.h|#include "platform/components/Forms.h"'
  'platform/services/Bad.h|#include "platform/backend/sdl/SdlLoop.h"'
  'platform/components/Bad.h|#include "platform/backend/headless/HeadlessEnvironment.h"'
  'platform/components/Forms.cpp|#include "platform/backend/win32/Win32Api.h"'
  'platform/components/Bad.cpp|#include "audio/AudioIO.h"'
  'platform/services/Bad.cpp|#include "app/Unit1.h"'
  'platform/backend/sdl/Bad.cpp|#include "skin/Skin.h"'
  'platform/backend/headless/Bad.cpp|#include "assets/Assets.h"'
  'platform/backend/sdl/SdlWaveOut.cpp|#include "platform/components/Forms.h"'
  'platform/backend/pulse/PulseWave.cpp|#include "platform/backend/sdl/SdlLoop.h"'
  'platform/backend/posix/PosixFiles.cpp|#include "platform/backend/xdg/XdgFolders.h"'
  'platform/backend/posix/PosixFiles.cpp|#include "platform/components/Forms.h"'
  'platform/services/Bad.cpp|#include "platform/backend/posix/PosixFiles.h"'
  'platform/services/Bad.cpp|#include <fcntl.h>'
  # The library's streams and filesystem: only a backend's.
  'platform/services/Bad.cpp|#include <filesystem>'
  'app/Bad.cpp|#include <fstream>'
  'skin/Bad.h|#include <sstream>'
  'platform/components/Bad.cpp|#include <iostream>'
  'platform/backend/win32/Win32Loop.cpp|#include "platform/backend/headless/HeadlessClock.h"'
  'platform/backend/win32/Win32Loop.cpp|#include <windows.h>'
  'platform/backend/win32/Win32Wave.cpp|#include <mmsystem.h>'
  # Ways around the names: a quoted include beside the file, a climbing path, a path with
  # dots, an escaped line end, a macro.
  'platform/components/Bad.cpp|#include "../backend/sdl/SdlLoop.h"'
  'audio/Bad.cpp|#include "../platform/backend/sdl/SdlLoop.h"'
  'platform/backend/pulse/Bad.cpp|#include "../sdl/SdlLoop.h"'
  'platform/backend/pulse/Bad.cpp|#include "../../../../outside/Thing.h"'
  'skin/Bad.cpp|#include "./../app/Unit1.h"'
  'audio/Bad.cpp|#include "platform//backend/./sdl/SdlLoop.h"'
  'platform/services/Bad.cpp|#include \
"platform/backend/sdl/SdlLoop.h"'
  'skin/Bad.cpp|#include SKIN_BACKEND_HEADER'
  # The program includes nothing of the tests, benchmarks or tools.
  'app/Unit1.cpp|#include "tests/app/Unit1Test.h"'
  'platform/backend/sdl/SdlLoop.cpp|#include "bench/CpuMeter.h"'
  'assets/Assets.h|#include "tools/Encoder.h"'
  # A source in a folder no rule names.
  'platform/Bad.h|#include <vector>'
  'platform/backend/Bad.h|#include <vector>'
  'platform/gadgets/Bad.cpp|#include <vector>'
  'net/Bad.cpp|#include <vector>'
)
n=0
for c in "${cases[@]}"; do
  file=${c%%|*}
  line=${c#*|}
  n=$((n + 1))
  tree="$work/case$n"
  make_clean_tree "$tree"
  mkdir -p "$(dirname "$tree/$file")"
  printf '%s\n' "$line" >>"$tree/$file"
  if out=$("$check" "$tree" 2>&1); then
    fail "$file with '$line' passes"
  elif [[ "$out" != *"$file:"* && "$out" != *"${file%%/*}/:"* ]]; then
    fail "$file with '$line' fails without naming the file: $out"
  fi
done

# A linked source is read through its link.
tree="$work/linked"
make_clean_tree "$tree"
printf '#include <SDL.h>\n' >"$tree/tools/Sdl.cpp"
ln -s ../tools/Sdl.cpp "$tree/audio/Linked.cpp"
if out=$("$check" "$tree" 2>&1) || [[ "$out" != *"audio/Linked.cpp:"* ]]; then
  fail "a linked source with a system header passes: $out"
fi

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "check_layers_test: the clean tree passes, all $n back-includes are caught"
