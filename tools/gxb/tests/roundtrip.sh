#!/usr/bin/env bash
# Every layout of the repository: compile, dump, compile again gives the
# same bytes, and dumping that gives the same text (the dump is canonical).
set -euo pipefail
gxbc=$1 gxbdump=$2
shift 2
count=0
mkdir -p roundtrip
for dir in "$@"; do
  [ -d "$dir" ] || continue
  for src in "$dir"/*.yaml; do
    [ -e "$src" ] || continue
    name=roundtrip/$(basename "$src" .yaml)
    "$gxbc" "$src" -o "$name.1.gxbi"
    "$gxbdump" "$name.1.gxbi" > "$name.1.yaml"
    "$gxbc" "$name.1.yaml" -o "$name.2.gxbi"
    cmp "$name.1.gxbi" "$name.2.gxbi"
    "$gxbdump" "$name.2.gxbi" > "$name.2.yaml"
    cmp "$name.1.yaml" "$name.2.yaml"
    count=$((count + 1))
  done
done
[ "$count" -gt 0 ] || { echo "no layouts found"; exit 1; }
echo "$count layouts round-trip"
