#!/usr/bin/env bash
# Each <Name>.hex beside a <Name>.yaml holds the exact bytes the layout must
# compile to, as hex text; xxd turns it into the expected file.
set -euo pipefail
gxbc=$1 dir=$2
count=0
for hex in "$dir"/*.hex; do
  name=$(basename "$hex" .hex)
  xxd -r -p "$hex" "$name.expected"
  "$gxbc" "$dir/$name.yaml" -o "$name.gxbi"
  cmp "$name.expected" "$name.gxbi"
  count=$((count + 1))
done
[ "$count" -ge 2 ] || { echo "no worked files found in $dir"; exit 1; }
echo "$count worked files match"
