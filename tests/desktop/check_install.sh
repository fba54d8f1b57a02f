#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and checks that every expected file is there, and
# that the pieces name each other as the desktop expects: the entry's Exec, Icon and window
# class, the metadata's id, launchable, binary and release, each icon's pixel size.
#   check_install.sh BUILD_DIR PREFIX EXPECTED_LIST APP_ID VERSION
set -euo pipefail
build=$1 prefix=$2 list=$3 app_id=$4 version=$5

rm -rf "$prefix"
if ! log=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
  echo "$log"
  exit 1
fi

source "$(dirname "$0")/check_helpers.sh"

while IFS= read -r file; do
  [ -n "$file" ] || continue
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done <"$list"

# key=value of the launcher entry's main group
entry_value() {
  sed -n "/^\[Desktop Entry\]/,/^\[/s/^$1=//p" "$prefix/share/applications/$app_id.desktop"
}
if [ -f "$prefix/share/applications/$app_id.desktop" ]; then
  exec_cmd=$(entry_value Exec)
  [ "${exec_cmd%% *}" = orlenvo ] || fail "Exec is '$exec_cmd', not orlenvo"
  [ "$(entry_value Icon)" = "$app_id" ] || fail "Icon is '$(entry_value Icon)', not $app_id"
  [ "$(entry_value StartupWMClass)" = "$app_id" ] || fail "StartupWMClass is not $app_id"
fi

if grep -qx 'bin/orlenvo' "$list"; then
  [ -x "$prefix/bin/orlenvo" ] || fail "bin/orlenvo is not executable"
fi

metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
if [ -f "$metainfo" ]; then
  grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo launchable is not $app_id.desktop"
  grep -q '<binary>orlenvo</binary>' "$metainfo" || fail "metainfo provides no binary orlenvo"
  newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
  [ "$newest" = "$version" ] || fail "newest release in metainfo is '$newest', the project is $version"
fi

# Each theme folder holds the icon drawn at its own size.
while IFS= read -r file; do
  [[ $file =~ icons/hicolor/([0-9]+)x([0-9]+)/apps/ ]] || continue
  [ -f "$prefix/$file" ] || continue
  size=${BASH_REMATCH[1]}
  what=$(file -b "$prefix/$file")
  [[ $what == "PNG image data, $size x $size,"* ]] || fail "$file is '$what'"
done <"$list"

# The metadata finds its launcher entry in the installed tree.
if ! out=$(appstreamcli validate-tree --no-net "$prefix" 2>&1); then
  echo "$out"
  fail "appstreamcli validate-tree rejects the installed tree"
fi

man_page="$prefix/share/man/man1/orlenvo.1.gz"
if [ -f "$man_page" ]; then
  gzip -t "$man_page" || fail "the manual page is no valid gzip file"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s) in the tree installed at $prefix:"
  (cd "$prefix" && find . -type f | sort)
  exit 1
fi
echo "installed tree at $prefix holds all $(grep -c . "$list") expected files"
