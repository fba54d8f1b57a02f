#!/usr/bin/env bash
# Runs the tool that reads one of the desktop files on it and fails on what that tool calls an
# error or a warning (its hints and pedantic remarks aside).
#   check_validators.sh desktop-entry|metainfo|manpage FILE
set -euo pipefail
kind=$1 file=$2

case $kind in
  desktop-entry)
    # Exits 0 on warnings; they are still faults for us.
    out=$(desktop-file-validate "$file" 2>&1) || { echo "$out"; exit 1; }
    echo "$out"
    if grep -E ': (error|warning):' <<<"$out"; then
      exit 1
    fi
    # One main category: the entry shows in one menu.
    categories=$(sed -n 's/^Categories=//p' "$file" | tr ';' '\n')
    main=$(grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' <<<"$categories" || true)
    if [ "$main" -ne 1 ]; then
      echo "FAIL: $main main categories in '$(tr '\n' ';' <<<"$categories")'"
      exit 1
    fi
    ;;
  metainfo)
    appstreamcli validate --no-net --explain "$file"
    ;;
  manpage)
    errors=$(mktemp)
    trap 'rm -f "$errors"' EXIT
    # Justification spreads words apart: compare with single spaces.
    page=$(MANWIDTH=80 man --warnings -l "$file" 2>"$errors" | tr -s ' ')
    if [ -s "$errors" ]; then
      echo "troff complained:"
      cat "$errors"
      exit 1
    fi
    # The name line, the one argument, what the program needs, reads and returns.
    for words in 'orlenvo - record a short spoken take' 'orlenvo [Rirav]' 'Rirav Skip the' \
      'sound device' 'REQUIREMENTS' 'ENVIRONMENT' 'The X display to show' 'WAYLAND_DISPLAY' \
      'SDL_VIDEODRIVER' 'EXIT STATUS' '0 The program was ended' '1 The program could not start' \
      'SEE ALSO' 'pulseaudio(1)'; do
      grep -qF -- "$words" <<<"$page" || { echo "$page"; echo "FAIL: no '$words'"; exit 1; }
    done
    echo "manual page renders, $(wc -l <<<"$page") lines"
    ;;
  *)
    echo "unknown kind $kind"
    exit 2
    ;;
esac
