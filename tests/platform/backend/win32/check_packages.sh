#!/usr/bin/env bash
# Makes the ZIP and the installer from the Windows build tree and checks both hold the
# program: the ZIP's orlenvo.exe is the built one stripped, with only the licence beside it, and
# the installer, run silently under Wine, puts that same file in the folder it is given and an
# uninstaller beside it.
#   check_packages.sh BUILD_DIR OUT_DIR WINE_RUN STRIP
set -euo pipefail
build=$1 out=$2 wine_run=$3 strip=$4

# Stripping stamps the time into the program's header: one fixed time for both strips.
export SOURCE_DATE_EPOCH=1

rm -rf "$out"
mkdir -p "$out"
if ! cpack -G "ZIP;NSIS" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$strip" -o "$out/expected.exe" "$build/orlenvo.exe"

zips=("$out"/*.zip)
installers=("$out"/*-win64.exe)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "FAIL: no single ZIP in $out"; exit 1; }
[ ${#installers[@]} -eq 1 ] && [ -f "${installers[0]}" ] || {
  echo "FAIL: no single installer in $out"
  exit 1
}

# The ZIP: one folder with the program and its licence, nothing else (no DLL beside it).
listing=$(unzip -Z1 "${zips[0]}" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
[ "$listing" = "$(printf 'LICENSE.txt\norlenvo.exe')" ] ||
  fail "the ZIP holds other files than orlenvo.exe and LICENSE.txt: $(echo $listing)"
mkdir -p "$out/unzipped"
unzip -q -o "${zips[0]}" -d "$out/unzipped"
cmp -s "$out/expected.exe" "$out"/unzipped/*/orlenvo.exe ||
  fail "the ZIP's orlenvo.exe is not the built program"

# The program needs only the system's own libraries.
imports=$("${strip%strip}objdump" -p "$out/expected.exe" 2>/dev/null | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' |
  sort -u)
[ -n "$imports" ] || fail "cannot read the program's imports"
for dll in $imports; do
  case $dll in
    kernel32.dll | user32.dll | gdi32.dll | winmm.dll | advapi32.dll | msvcrt.dll | shell32.dll | \
      ole32.dll) ;;
    *) fail "orlenvo.exe needs $dll, which is not the system's" ;;
  esac
done

# The installer, silently, in a Wine prefix of its own: nothing it leaves (or a box it might
# wait on) reaches the other tests' prefix.
export ORLENVO_WINEPREFIX="$out/wine-prefix"
target='C:\orlenvo'
installed="$ORLENVO_WINEPREFIX/drive_c/orlenvo"
timeout 120 "$wine_run" "${installers[0]}" /S "/D=$target" || fail "the installer ended with status $?"
if [ -f "$installed/orlenvo.exe" ]; then
  cmp -s "$out/expected.exe" "$installed/orlenvo.exe" ||
    fail "the installed orlenvo.exe is not the built program"
else
  fail "the installer put no orlenvo.exe in $target"
fi
[ -f "$installed/Uninstall.exe" ] || fail "the installer left no uninstaller"
WINEPREFIX="$ORLENVO_WINEPREFIX" /usr/lib/wine/wineserver -k 2>/dev/null || true
rm -rf "$ORLENVO_WINEPREFIX"

[ $failures -eq 0 ] || exit 1
echo "ZIP and installer hold orlenvo.exe"
