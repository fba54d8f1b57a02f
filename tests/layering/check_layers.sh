#!/usr/bin/env bash
# Checks the include arrows of the program's code under ROOT, every file of app, audio, skin,
# assets and platform:
#   - app uses audio, skin, assets, platform/components and platform/services; only the
#     program's entry (app/Main*.cpp) includes backends, to pick the ones a run stands on;
#   - audio, skin and assets use platform/components and platform/services, never app, each
#     other or a backend;
#   - platform/components uses platform/services; platform/services uses nothing else;
#   - a backend (platform/backend/NAME) uses platform/services and its own files, never
#     another backend; of the components only the files that assemble a whole run
#     (*Environment.h, *Environment.cpp), which install Application;
#   - outside platform/backend/ only the standard C++ library is included of what is not the
#     program's own (no SDL, libpulse, libsndfile, libsamplerate, X11 or system header); in
#     platform/backend/win32 only Win32Api.h includes a system header (it keeps the system's
#     macros away from the platform layer's names);
#   - outside platform/backend/ none of the standard library's streams, locales or filesystem
#     (they bring most of a megabyte of library code into the program's image; files go
#     through the FileSystem service);
#   - the program includes nothing of tests, bench or tools, no path that climbs out of the
#     tree, no include through a macro, and nothing in a folder these rules do not name; a
#     source file in such a folder fails the check until a rule is written for it.
# Quoted includes are looked up beside the including file first, as the compiler does, then
# under ROOT (the one include directory). Prints every include that breaks a rule and fails
# when there is one. One pass: a shell loop forking per include took seconds.
#   check_layers.sh ROOT
set -euo pipefail

root=${1:?usage: check_layers.sh ROOT}
cd "$root"

# Of those, the ones only a backend may include.
backend_only_std="filesystem fstream sstream iostream istream ostream iomanip locale codecvt
  syncstream streambuf regex"
# The standard C++ library (C++20), its C headers included.
std_headers="algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
  complex concepts condition_variable coroutine deque exception execution filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
  iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
  string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype"

program_dirs="app audio skin assets platform"
# Not the program: these may include any layer, and the program includes none of them.
outside_dirs="tests bench tools"
source_names=(-name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o -name '*.inc'
  -o -name '*.ipp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx')

dirs=()
for d in $program_dirs; do
  [ -d "$d" ] && dirs+=("$d")
done
if [ ${#dirs[@]} -eq 0 ]; then
  echo "check_layers: no program code under $root" >&2
  exit 2
fi

# Every folder at the top: an include into one of them is the project's, not a system header.
# A folder holding sources that is neither the program's nor outside it (nor a build tree)
# has no rule yet.
top_dirs=""
unknown_dirs=""
for d in */; do
  d=${d%/}
  [ -d "$d" ] || continue
  top_dirs="$top_dirs $d"
  case " $program_dirs $outside_dirs " in *" $d "*) continue ;; esac
  [[ -f "$d/CMakeCache.txt" || "$d" == build* ]] && continue
  if [ -n "$(find "$d" -type f \( "${source_names[@]}" \) -print -quit)" ]; then
    unknown_dirs="$unknown_dirs $d"
  fi
done

# Links too: a linked source is compiled like any other.
find "${dirs[@]}" \( -type f -o -type l \) \( "${source_names[@]}" \) -print | LC_ALL=C awk \
  -v std_list="$std_headers" -v backend_std_list="$backend_only_std" -v top_list="$top_dirs" -v unknown_list="$unknown_dirs" '
function normalise(path,    n, parts, out, m, i) {
  n = split(path, parts, "/")
  m = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == ".." && m > 0 && out[m] != "..") { m--; continue }
    out[++m] = parts[i]
  }
  path = ""
  for (i = 1; i <= m; i++) path = path (i > 1 ? "/" : "") out[i]
  return path
}
# The layer of a path under ROOT: app, audio, skin, assets, components, services,
# backend:NAME, outside (a top folder that is not the program), climbs (above ROOT), unknown
# (a program folder no rule names) or system (anything else).
function layer_of(p,    parts, n) {
  n = split(p, parts, "/")
  if (parts[1] == "..") return "climbs"
  if (n >= 2 && (parts[1] == "app" || parts[1] == "audio" || parts[1] == "skin" ||
      parts[1] == "assets")) return parts[1]
  if (parts[1] == "platform") {
    if (n >= 3 && parts[2] == "services") return "services"
    if (n >= 3 && parts[2] == "components") return "components"
    if (n >= 4 && parts[2] == "backend") return "backend:" parts[3]
    return "unknown"
  }
  if (n >= 2 && (parts[1] in top)) return "outside"
  return "system"
}
function report(where, target, why) {
  print where ": includes " target ": " why
  violations++
}
function check(file, line, text,    rest, quoted, target, local, to, from, name, where) {
  where = file ":" line
  rest = text
  sub(/^[ \t]*#[ \t]*include[ \t]*/, "", rest)
  if (rest !~ /^[<"]/) {
    report(where, rest, "an include through a macro, which this check cannot follow")
    return
  }
  quoted = substr(rest, 1, 1) == "\""
  rest = substr(rest, 2)
  if (quoted) target = substr(rest, 1, index(rest, "\"") - 1)
  else target = substr(rest, 1, index(rest, ">") - 1)
  if (target == "") { report(where, text, "an include this check cannot read"); return }

  # A quoted include is found beside its file first.
  to = "system"
  if (quoted) {
    local = normalise(dir_of(file) "/" target)
    if (local in sources) to = layer_of(local)
  }
  if (to == "system") to = layer_of(normalise(target))
  from = layer_of(file)
  name = file
  sub(/.*\//, "", name)

  if (to == "climbs") {
    report(where, target, "a path that climbs out of the tree")
  } else if (to == "outside") {
    report(where, target, "the program includes the tests, benchmarks or tools")
  } else if (to == "unknown") {
    report(where, target, "a folder the layering has no rule for")
  } else if (to == "system") {
    if (target in backend_std) {
      if (from !~ /^backend:/)
        report(where, target, "the standard streams or filesystem outside platform/backend/")
      return
    }
    if (target in std) return
    if (from !~ /^backend:/)
      report(where, target, "a system or library header outside platform/backend/")
    else if (from == "backend:win32" && name != "Win32Api.h")
      report(where, target, "a system header in the Windows backend outside Win32Api.h")
  } else if (from == "app") {
    if (to ~ /^backend:/ && file !~ /^app\/Main[^\/]*\.cpp$/)
      report(where, target, "only the program entry (app/Main*.cpp) picks a backend")
  } else if (from == "audio" || from == "skin" || from == "assets") {
    if (to == "app")
      report(where, target, from " includes the program block above it")
    else if (to ~ /^backend:/)
      report(where, target, from " includes a backend (only the program entry picks one)")
    else if (to != from && to != "components" && to != "services")
      report(where, target, from " includes " to ", which sits beside it")
  } else if (to == "app" || to == "audio" || to == "skin" || to == "assets") {
    report(where, target, "the platform layer includes the program above it")
  } else if (from == "services") {
    if (to != "services")
      report(where, target, "a system service includes the components or a backend")
  } else if (from == "components") {
    if (to ~ /^backend:/) report(where, target, "the components include a backend")
  } else if (from ~ /^backend:/) {
    if (to ~ /^backend:/ && to != from)
      report(where, target, "a backend includes another backend")
    else if (to == "components" && name !~ /Environment\.(h|cpp)$/)
      report(where, target, \
        "a backend includes the components (only *Environment files assemble a run)")
  }
}
function dir_of(file,    d) {
  d = file
  if (!sub(/\/[^\/]*$/, "", d)) d = "."
  return d
}
BEGIN {
  n = split(std_list, names, /[ \t\n]+/)
  for (i = 1; i <= n; i++) if (names[i] != "") std[names[i]] = 1
  n = split(backend_std_list, names, /[ \t\n]+/)
  for (i = 1; i <= n; i++) if (names[i] != "") backend_std[names[i]] = 1
  n = split(top_list, names, " ")
  for (i = 1; i <= n; i++) top[names[i]] = 1
  n = split(unknown_list, names, " ")
  for (i = 1; i <= n; i++) {
    print names[i] "/: source files in a folder the layering has no rule for"
    violations++
  }
}
{ files[++count] = $0; sources[$0] = 1 }
END {
  for (f = 1; f <= count; f++) {
    file = files[f]
    if (layer_of(file) == "unknown") {
      print file ": a file in a folder the layering has no rule for"
      violations++
    }
    line = 0
    while ((getline text < file) > 0) {
      line++
      start = line
      # A directive may go on over escaped line ends.
      while (text ~ /\\$/ && (getline more < file) > 0) {
        line++
        text = substr(text, 1, length(text) - 1) more
      }
      if (text ~ /^[ \t]*#[ \t]*include/) check(file, start, text)
    }
    close(file)
  }
  if (violations > 0) {
    printf "check_layers: %d include(s) against the layering in %d files\n", violations, \
      count > "/dev/stderr"
    exit 1
  }
  print "check_layers: " count " files, the layering holds"
}'
