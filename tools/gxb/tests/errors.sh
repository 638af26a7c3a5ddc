#!/usr/bin/env bash
# gxbc on a bad layout: fails, names file:line:column, writes no output.
# Each file's first line is "# expect: <line>:<column>: <text>".
set -euo pipefail
gxbc=$1 dir=$2
count=0
for src in "$dir"/*.yaml; do
  expect=$(head -1 "$src" | sed -n 's/^# expect: //p')
  [ -n "$expect" ] || { echo "$src: no expect line"; exit 1; }
  rm -f out.gxbi
  if "$gxbc" "$src" -o out.gxbi 2> err.txt; then
    echo "$src: compiled although it is wrong"; exit 1
  fi
  grep -qF "$src:$expect" err.txt || { echo "$src: expected '$src:$expect', got:"; cat err.txt; exit 1; }
  [ ! -e out.gxbi ] && [ ! -e out.gxbi.tmp ] || { echo "$src: left an output file"; exit 1; }
  count=$((count + 1))
done
echo "$count bad layouts refused"
