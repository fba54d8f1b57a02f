#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks that it holds every expected file
# under /usr with sane modes, and that its control fields name the package and what it needs.
#   check_deb.sh BUILD_DIR OUT_DIR EXPECTED_LIST
set -euo pipefail
build=$1 out=$2 list=$3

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

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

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
needed=(fonts-dejavu-core)
if grep -qx 'bin/orlenvo' "$list"; then
  needed+=(libsdl2-2.0-0 libsdl2-ttf-2.0-0)
fi
for pkg in "${needed[@]}"; do
  [[ ", $depends," == *", $pkg"[\ ,]* ]] || fail "Depends '$depends' lacks $pkg"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s) in $deb:"
  echo "$listing"
  exit 1
fi
echo "$(basename "$deb") holds all $(grep -c . "$list") expected files; Depends: $depends"
