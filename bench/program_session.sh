# Sourced by the program's benchmark scripts, with the build directory as its one argument
# (default: build): sets root, build and program (PROGRAM, if set, names another build of
# the program to measure), starts an Xvfb of its own and,
# unless SDL_AUDIODRIVER says otherwise, a private PulseAudio server (scripts/services.sh),
# and sets rec and play to the screen points of the main window's Rec and Play buttons.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
source "$root/scripts/services.sh"
start_display
if [ -z "${SDL_AUDIODRIVER:-}" ]; then
  start_sound_server
fi

program="${PROGRAM:-$build/orlenvo}"
read -r width height < <(xdotool getdisplaygeometry)
# The main window sits at the screen's bottom right; these are its buttons' middles.
left=$((width - 166))
top=$((height - 196))
rec="$((left + 59)) $((top + 137))"
play="$((left + 60)) $((top + 85))"
