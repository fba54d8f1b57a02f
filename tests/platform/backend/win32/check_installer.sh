#!/usr/bin/env bash
# The installer as a user meets it, under Wine on an X display and a sound server of its own:
# run silently, it puts the program into Program Files with a Start menu entry that starts it
# (its splash shows and close requests end it) and tells Apps & features its size; clicked
# through, its last page starts the program; run silently, the uninstaller leaves no file, no
# Start menu folder and no registry key behind.
# Everything but OUT_DIR (the installer, screenshots of what started, the logs) lives in a
# temporary folder that goes at the end, unless something failed.
#   check_installer.sh BUILD_DIR OUT_DIR WINE_RUN
set -euo pipefail
build=$1 out=$2 wine_run=$3
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/orlenvo-installer.XXXXXX")

# fail and wait_until, as the desktop checks have them.
source "$(dirname "$0")/../../../desktop/check_helpers.sh"
pids=()
finish() {
  local status=$? pid
  WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ "$failures" -eq 0 ] && [ "$status" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "kept for a look: $work"
  fi
}
trap finish EXIT

if ! cpack -G NSIS --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
installers=("$out"/*-win64.exe)
[ ${#installers[@]} -eq 1 ] && [ -f "${installers[0]}" ] || {
  echo "FAIL: no single installer in $out"
  exit 1
}

# An X display of our own (its number chosen by the server), so that nobody's windows or
# pointer are touched.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$out/xvfb.log" 2>&1 &
pids+=($!)
display_given() { grep -q . "$work/display" 2>/dev/null; }
wait_until 10 display_given || { echo "FAIL: Xvfb gave no display"; cat "$out/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# A sound server of our own with a null sink, so that the program starts as with a sound card.
mkdir -p "$work/run/pulse" "$work/home"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse"
export PULSE_SERVER="unix:$work/run/pulse/native" PULSE_COOKIE="$work/run/pulse/cookie"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  --realtime=no --high-priority=no --log-target=stderr \
  -L "module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=${PULSE_SERVER#unix:}" \
  -L "module-null-sink sink_name=speakers" >"$out/pulse.log" 2>&1 &
pids+=($!)
wait_until 10 pactl info >/dev/null 2>&1 || {
  echo "FAIL: no sound server"
  cat "$out/pulse.log"
  exit 1
}

# A home of our own too: Wine writes menu entries and settings there. The installer's shortcuts
# would become menu entries of the Linux desktop; Wine's menu builder stays off.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export ORLENVO_WINEPREFIX="$work/prefix" WINEPREFIX="$work/prefix"
drive_c="$work/prefix/drive_c"
# The Linux processes of orlenvo.exe in our prefix (other runs may have theirs).
program_processes() {
  local pid
  for pid in $(pgrep -f 'orlenvo\.exe' || true); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
  return 0
}
wine_reg() { "$wine_run" reg "$@" 2>/dev/null | tr -d '\r'; }

vendor_key='HKLM\Software\Orlenvo developers'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orlenvo'

# Close requests to each of the program's windows, as the window manager sends them; closing
# the splash brings the main window, so again until the program has ended.
close_program() {
  ended() { [ -z "$(program_processes)" ]; }
  for _ in $(seq 10); do
    ended && break
    "$wine_run" taskkill /im orlenvo.exe >/dev/null 2>&1 || true
    wait_until 3 ended || true
  done
  ended || fail "the program did not end on close requests"
}

# The uninstaller, silently, and what it must leave: nothing of the program.
uninstall_and_check() {
  # The uninstaller copies itself away and runs from there: the wait is for every process.
  timeout 120 "$wine_run" "$folder/Uninstall.exe" /S || fail "the uninstaller ended with status $?"
  timeout 60 "$wineserver" -w || true
  [ ! -e "$folder" ] || fail "Program Files\\Orlenvo is left: $(ls -A "$folder" | tr '\n' ' ')"
  [ ! -e "$start_menu" ] || fail "the Start menu folder is left: $(ls -A "$start_menu" | tr '\n' ' ')"
  left=$(cd "$drive_c" && find . -iname '*orlenvo*' | head)
  [ -z "$left" ] || fail "files left: $left"
  for key in "$vendor_key" "$uninstall_key" 'HKCU\Software\Orlenvo developers' \
    'HKLM\Software\WOW6432Node\Orlenvo developers'; do
    ! wine_reg query "$key" >/dev/null || fail "the key $key is left"
  done
  # Wine keeps its registry in text files: no key or value anywhere names the program.
  "$wineserver" -k 2>/dev/null || true
  timeout 60 "$wineserver" -w 2>/dev/null || true
  named=$(grep -ih orlenvo "$work/prefix/system.reg" "$work/prefix/user.reg" | head || true)
  [ -z "$named" ] || fail "the registry still names Orlenvo: $named"
  menus=$(find "$HOME" -type f | head)
  [ -z "$menus" ] || fail "files left in the home: $menus"
}

timeout 120 "$wine_run" "${installers[0]}" /S || fail "the installer ended with status $?"
timeout 60 "$wineserver" -w || true
folder="$drive_c/Program Files/Orlenvo"
[ -f "$folder/orlenvo.exe" ] || fail "no orlenvo.exe in Program Files\\Orlenvo"
[ -f "$folder/Uninstall.exe" ] || fail "no uninstaller in Program Files\\Orlenvo"
wine_reg query "$vendor_key\\Orlenvo" >/dev/null || fail "no $vendor_key\\Orlenvo after the install"

# Apps & features: the size in KiB, as the folder holds it.
size=$(wine_reg query "$uninstall_key" /v EstimatedSize |
  awk '$1 == "EstimatedSize" {print $3}' || true)
kib=$(($(cat "$folder"/* | wc -c) / 1024))
if [ -z "$size" ]; then
  fail "the Uninstall key has no EstimatedSize"
elif [ $((size)) -lt $((kib - 1)) ] || [ $((size)) -gt $((kib + 1)) ]; then
  fail "EstimatedSize is $((size)) KiB, the folder holds $kib KiB"
fi

# The Start menu entry names the installed program and starts it.
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Orlenvo"
lnk="$start_menu/Orlenvo.lnk"
if [ ! -f "$lnk" ]; then
  fail "no Start menu entry Orlenvo.lnk"
else
  target=$(strings -a "$lnk" | grep -iE '^[a-z]:\\.*\.exe$' | head -n 1 || true)
  [ "$target" = 'C:\Program Files\Orlenvo\orlenvo.exe' ] ||
    fail "the Start menu entry points at '$target'"
  # As the shell starts an entry: the link resolved to its target. (start /wait returns at once
  # on a link, so the program is followed by its process in our prefix. On a target that is not
  # there it says so in a box and waits.)
  started=1
  timeout 30 "$wine_run" start /unix "$lnk" >"$out/program.log" 2>&1 || started=0
  [ "$started" = 1 ] || fail "the Start menu entry starts nothing"
  splash() {
    local id
    for id in $(xdotool search --onlyvisible --classname orlenvo.exe 2>/dev/null); do
      xwininfo -id "$id" | grep -qE 'Width: 568$' && xwininfo -id "$id" | grep -qE 'Height: 372$' &&
        return 0
    done
    return 1
  }
  if [ "$started" = 1 ] && wait_until 60 splash; then
    import -window root "$out/splash-from-start-menu.png" 2>/dev/null || true
  else
    fail "the program started from the Start menu showed no splash"
    import -window root "$out/no-splash.png" 2>/dev/null || true
  fi
  close_program
fi
timeout 60 "$wineserver" -w || true

uninstall_and_check

# The installer as a user clicks through it, Return on each page: the last page offers to run
# the program, the box ticked, and Finish starts it.
timeout 120 "$wine_run" "${installers[0]}" >"$out/interactive.log" 2>&1 &
pids+=($!)
setup_window() {
  xdotool search --onlyvisible --classname '^orlenvo-.*-win64\.exe$' 2>/dev/null | head -n 1 || true
}
program_window() {
  [ -n "$(xdotool search --onlyvisible --classname '^orlenvo\.exe$' 2>/dev/null)" ]
}
setup_shown() { [ -n "$(setup_window)" ]; }
wait_until 60 setup_shown || fail "the installer showed no window"
for _ in $(seq 20); do
  program_window && break
  window=$(setup_window)
  if [ -n "$window" ]; then
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    # The last one kept is the page with Finish, for a look at its box.
    import -window root "$out/installer-last-page.png" 2>/dev/null || true
    xdotool key Return || true
  fi
  wait_until 3 program_window || true
done
if program_window; then
  import -window root "$out/run-from-finish-page.png" 2>/dev/null || true
else
  fail "Finish on the installer's last page started no program"
fi
close_program
timeout 60 "$wineserver" -w || true
uninstall_and_check

[ "$failures" -eq 0 ] || exit 1
echo "installed ($((size)) KiB), started from the Start menu and from the last page, ended on" \
  "close requests, uninstalled without a trace"
