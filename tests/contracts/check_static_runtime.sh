#!/bin/bash
# Every shipped binary must run without a compiler runtime DLL beside it.
# Usage: check_static_runtime.sh BIN_DIR OBJDUMP
bin_dir=$1
objdump=$2
status=0
shopt -s nullglob
for binary in "$bin_dir"/*.exe "$bin_dir"/*.dll; do
  imports=$("$objdump" -p "$binary" | awk '/DLL Name:/ {print $3}')
  if echo "$imports" | grep -qiE 'libgcc|libstdc\+\+|libwinpthread'; then
    echo "$(basename "$binary") needs a compiler runtime DLL:" $imports
    status=1
  fi
done
[ $status -eq 0 ] && echo "no compiler runtime DLL needed"
exit $status
