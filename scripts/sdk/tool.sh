#!/bin/bash
# Runs one of the SDK's tools under Wine with the given arguments; paths may be relative to the
# current folder. No display is needed.
#   scripts/tool.sh kalde_pak ARGUMENTS...
#   scripts/tool.sh kalde_font ARGUMENTS...
set -uo pipefail
source "$(dirname "$0")/common.sh"
if [ $# -lt 1 ]; then
  tools=
  for exe in "$KALDE_SDK"/bin/win64/*.exe; do
    name=$(basename "$exe" .exe)
    [ "$name" = kalde_host ] || tools="$tools $name"
  done
  kalde_fail "usage: scripts/tool.sh TOOL [ARGUMENTS...] (tools:$tools)"
fi
tool=$KALDE_SDK/bin/win64/${1%.exe}.exe
[ -f "$tool" ] || kalde_fail "there is no tool $1 in $KALDE_SDK/bin/win64"
shift
kalde_wine_prefix
"$KALDE_WINE" "$tool" "$@"
