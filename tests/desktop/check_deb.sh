#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks that it holds every expected file
# under /usr with sane modes, that its control fields name the package and what it needs, that
# it is packed with xz, that its menu entry and metadata give the same categories, and that
# lintian finds nothing to warn of (hardening included).
#   check_deb.sh BUILD_DIR OUT_DIR EXPECTED_LIST [SANITIZED]
# SANITIZED 1: the build is a sanitizer build, which leaves out fortified calls.
set -euo pipefail
build=$1 out=$2 list=$3 sanitized=${4:-0}

rm -rf "$out"
mkdir -p "$out"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
debs=("$out"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one .deb in $out, found: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}

source "$(dirname "$0")/check_helpers.sh"

listing=$(dpkg -c "$deb")
while IFS= read -r file; do
  [ -n "$file" ] || continue
  line=$(awk -v p="./usr/$file" '$6 == p' <<<"$listing")
  if [ -z "$line" ]; then
    fail "not in the package: /usr/$file"
    continue
  fi
  read -r mode owner _ <<<"$line"
  [ "$owner" = root/root ] || fail "/usr/$file belongs to $owner"
  case $file in
    bin/*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$mode" = "$want" ] || fail "/usr/$file has mode $mode, not $want"
done <"$list"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orlenvo ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
recommends=$(field Recommends)
names() { [[ ", $1," == *", $2"[\ ,]* ]]; }
# The program draws its own box font without SDL2_ttf and fontconfig, loaded at run time.
for pkg in libsdl2-ttf-2.0-0 libfontconfig1 fonts-dejavu-core; do
  names "$recommends" "$pkg" || fail "Recommends '$recommends' lacks $pkg"
  ! names "$depends" "$pkg" || fail "Depends '$depends' names $pkg"
done
if grep -qx 'bin/orlenvo' "$list"; then
  names "$depends" libsdl2-2.0-0 || fail "Depends '$depends' lacks libsdl2-2.0-0"
fi

# The files packed with xz, as dpkg-deb packs them (CPack packs the small control part with gzip
# whatever it is told).
members=$(ar t "$deb" | tr '\n' ' ')
[ "$members" = "debian-binary control.tar.gz data.tar.xz " ] ||
  fail "the package's members are '$members', not the files in data.tar.xz"

# The menu entry and the AppStream metadata put the program under the same categories.
mkdir -p "$out/root"
dpkg-deb -x "$deb" "$out/root"
entry=$(find "$out/root/usr/share/applications" -name '*.desktop' | head -n 1)
metainfo=$(find "$out/root/usr/share/metainfo" -name '*.metainfo.xml' | head -n 1)
if [ -n "$entry" ] && [ -n "$metainfo" ]; then
  entry_categories=$(sed -n 's/^Categories=//p' "$entry" | tr ';' '\n' | grep . | sort | tr '\n' ' ')
  metainfo_categories=$(grep -o '<category>[^<]*</category>' "$metainfo" |
    sed 's/<[^>]*>//g' | sort | tr '\n' ' ')
  [ -n "$entry_categories" ] || fail "the menu entry has no categories"
  [ "$entry_categories" = "$metainfo_categories" ] ||
    fail "the menu entry's categories '$entry_categories' are not the metadata's" \
      "'$metainfo_categories'"
fi

# Errors and warnings fail, and so do the hardening tags, which lintian counts as information.
if command -v lintian >/dev/null; then
  report=$(lintian --display-info --tag-display-limit 0 "$deb" 2>&1 || true)
  if [ "$sanitized" = 1 ]; then
    report=$(grep -v 'hardening-no-fortify-functions' <<<"$report" || true)
  fi
  if grep -E '^(E|W): |hardening-' <<<"$report"; then
    fail "lintian complains"
  fi
else
  fail "lintian is not installed"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s) in $deb:"
  echo "$listing"
  exit 1
fi
echo "$(basename "$deb") holds all $(grep -c . "$list") expected files; Depends: $depends"
