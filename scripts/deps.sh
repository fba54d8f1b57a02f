# Sourced by run.sh and test.sh: installs the Debian packages that are missing.
BUILD_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libsdl2-ttf-dev libx11-dev libpulse-dev
  libwayland-dev libsndfile1-dev libsamplerate0-dev libfontconfig1-dev
  fonts-dejavu-core)
TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick
  pulseaudio pulseaudio-utils pipewire wireplumber pipewire-pulse dbus-user-session libxtst-dev
  espeak-ng sox
  sndfile-programs flac vorbis-tools lame opus-tools libsox-fmt-mp3
  desktop-file-utils appstream man-db dpkg-dev file)
# The window manager, compositor and package checker that the desktop tests run, and the
# decoration library's plugin that draws title bars where the compositor leaves them to us.
TEST_PACKAGES+=(openbox weston lintian libdecor-0-plugin-1-cairo)
# The Windows build (mingw-w64, posix threads), its tests under Wine and its installer; Wine's
# media decoders run on GStreamer's base and good plugins (WAV, FLAC, MP3, Ogg Vorbis,
# Opus, WavPack).
WINDOWS_PACKAGES=(mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 nsis googletest
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good)

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
