#!/usr/bin/env bash
# Checks the include arrows of the program's code under ROOT (app, audio, skin, assets,
# platform):
#   - outside platform/backend/ only the standard C++ library and the program's own headers
#     (no SDL, libpulse, libsndfile, libsamplerate, X11 or operating-system header);
#   - platform/ includes nothing of app, audio, skin or assets;
#   - platform/services includes neither platform/components nor a backend;
#   - platform/components includes no backend;
#   - a backend includes nothing of platform/components, except the files that assemble a
#     whole run (*Environment.h, *Environment.cpp), which install Application;
#   - in platform/backend/win32 only Win32Api.h includes a system header (it keeps the
#     system's macros away from the platform layer's names).
# Prints every include that breaks a rule and fails when there is one.
#   check_layers.sh ROOT
set -euo pipefail

root=${1:?usage: check_layers.sh ROOT}
cd "$root"

# The standard C++ library (C++20), its C headers included.
std_headers=" algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
  complex concepts condition_variable coroutine deque exception execution filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
  iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
  string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype "
std_headers=" $(echo $std_headers) "  # one space between names, for the match below

project_dirs="app audio skin assets platform"
dirs=()
for d in $project_dirs; do
  [ -d "$d" ] && dirs+=("$d")
done
if [ ${#dirs[@]} -eq 0 ]; then
  echo "check_layers: no program code under $root" >&2
  exit 2
fi

# The layer a file (or an included path) belongs to.
layer_of() {
  case $1 in
    platform/services/*) echo services ;;
    platform/components/*) echo components ;;
    platform/backend/*) echo backend ;;
    platform/*) echo platform ;;
    app/* | audio/* | skin/* | assets/*) echo "${1%%/*}" ;;
    *) echo other ;;
  esac
}

violations=0
files=0
report() {
  echo "$1: includes $2: $3"
  violations=$((violations + 1))
}

while IFS= read -r -d '' file; do
  files=$((files + 1))
  from=$(layer_of "$file")
  name=$(basename "$file")
  while IFS=: read -r line text; do
    [ -n "$line" ] || continue
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1/' <<<"$text")
    where="$file:$line"
    to=$(layer_of "$target")
    if [ "$to" = other ]; then
      # Not one of the program's headers: only the standard library, and only backends may
      # have more.
      if [[ "$std_headers" != *" $target "* ]]; then
        if [ "$from" != backend ]; then
          report "$where" "$target" "a system or library header outside platform/backend/"
        elif [[ "$file" == platform/backend/win32/* && "$name" != Win32Api.h ]]; then
          report "$where" "$target" "a system header in the Windows backend outside Win32Api.h"
        fi
      fi
      continue
    fi
    case $from in
      services | components | backend | platform)
        case $to in
          app | audio | skin | assets)
            report "$where" "$target" "the platform layer includes the program above it"
            continue
            ;;
        esac
        ;;
    esac
    if [ "$from" = services ] && { [ "$to" = components ] || [ "$to" = backend ]; }; then
      report "$where" "$target" "a system service includes the components or a backend"
    elif [ "$from" = components ] && [ "$to" = backend ]; then
      report "$where" "$target" "the components include a backend"
    elif [ "$from" = backend ] && [ "$to" = components ] &&
      [[ "$name" != *Environment.h && "$name" != *Environment.cpp ]]; then
      report "$where" "$target" "a backend includes the components (only *Environment files assemble a run)"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
done < <(find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \
  -o -name '*.c' \) -print0)

if [ "$violations" -gt 0 ]; then
  echo "check_layers: $violations include(s) against the layering in $files files" >&2
  exit 1
fi
echo "check_layers: $files files, the layering holds"
