#!/usr/bin/env bash
# The Linux program's link lays the code a start runs out first (app/CodeOrder.ld): the section
# is there, holds more than the C runtime's start, and holds the entry and the main window's
# start-up. Fails with what is missing.
#   check_code_order.sh PROGRAM
set -euo pipefail
program=$1
read -r start size < <(readelf -SW "$program" |
  awk '$2 == ".text.run_first" { print $4, $6 } $3 == ".text.run_first" { print $5, $7 }')
if [ -z "${start:-}" ]; then
  echo "no .text.run_first section in $program: the code order was not linked in" >&2
  exit 1
fi
start=$((16#$start))
end=$((start + 16#$size))
if [ $((end - start)) -lt 32768 ]; then
  echo "the run-first code is only $((end - start)) bytes: its list names hardly any function" >&2
  echo "(remake it: tools/make_code_order.sh)" >&2
  exit 1
fi
symbols=$(nm --defined-only "$program")
status=0
for symbol in _start main _ZN3app6TForm110FormCreateEPN8platform7TObjectE; do
  address=$(awk -v s="$symbol" '$3 == s { print $1 }' <<<"$symbols" | head -n 1)
  if [ -z "$address" ]; then
    echo "$symbol: not in $program" >&2
    status=1
  elif [ $((16#$address)) -lt "$start" ] || [ $((16#$address)) -ge "$end" ]; then
    echo "$symbol: at 0x$address, outside the run-first code (remake: tools/make_code_order.sh)" >&2
    status=1
  fi
done
exit "$status"
