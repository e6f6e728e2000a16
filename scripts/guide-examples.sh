#!/bin/bash
# The guide's code comes from compiled sources: every "<!-- example: NAME -->" line in
# docs/guide.md is followed by a ```cpp block that holds the region NAME of docs/examples/*.cpp,
# the lines between "// guide:begin NAME" and "// guide:end" (dedented to the begin line).
#   scripts/guide-examples.sh --update   rewrites the blocks from the sources
#   scripts/guide-examples.sh --check    fails, showing the difference, when a block is stale
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
case $mode in --update|--check) ;; *) echo "usage: guide-examples.sh --update|--check" >&2; exit 2 ;; esac

regions=$(mktemp -d)
trap 'rm -rf "$regions"' EXIT
awk -v out="$regions" '
  /\/\/ guide:begin / {
    name = $3; indent = index($0, "//") - 1; file = out "/" name
    if (seen[name]++) { print "guide-examples: region " name " is defined twice" > "/dev/stderr"; bad = 1 }
    printf "" > file; inside = 1; next
  }
  /\/\/ guide:end/ { inside = 0; close(file); next }
  inside { line = $0; if (substr(line, 1, indent) ~ /^ *$/) line = substr(line, indent + 1); print line >> file }
  END { exit bad }
' "$root"/docs/examples/*.cpp

guide=$root/docs/guide.md
awk -v dir="$regions" '
  /^<!-- example: [A-Za-z0-9_]+ -->$/ { name = $3; print; pending = 1; next }
  pending && /^```cpp$/ {
    print; file = dir "/" name
    if ((getline line < file) <= 0) { print "guide-examples: no region " name > "/dev/stderr"; bad = 1 }
    else { print line; while ((getline line < file) > 0) print line }
    close(file); skipping = 1; pending = 0; next
  }
  skipping { if ($0 == "```") { print; skipping = 0 }; next }
  { print }
  END { exit bad }
' "$guide" >"$regions/guide.md"

if [ "$mode" = --update ]; then
  cp "$regions/guide.md" "$guide"
elif ! diff -u "$guide" "$regions/guide.md"; then
  echo "guide-examples: docs/guide.md differs from docs/examples; run scripts/guide-examples.sh --update" >&2
  exit 1
fi
