#!/usr/bin/env bash
# Checks the contract under the object conventions that separately built programs and plug-ins may
# use: clang targeting the MSVC ABI (32- and 64-bit, C and C++) must accept the same layout asserts as
# mingw, and the plug-in interface tables (MSVC and GNU conventions) must hold every operation in the
# slot written beside it in the headers. Usage: check_msvc_layout.sh SOURCE_DIR [INCLUDE_DIR]
# INCLUDE_DIR checks another copy of the headers (an SDK's) against the source tree's asserts.
set -u

src_dir=${1:?usage: check_msvc_layout.sh SOURCE_DIR [INCLUDE_DIR]}
include_dir=${2:-$src_dir/src/include}
contracts=$src_dir/tests/contracts
clang_bin=${CLANG:-}
if [ -z "$clang_bin" ]; then
  for candidate in clang clang-19 clang-18 clang-17 clang-16 clang-15 clang-14; do
    if command -v "$candidate" >/dev/null 2>&1; then clang_bin=$candidate; break; fi
  done
fi
if [ -z "$clang_bin" ]; then
  echo "check_msvc_layout: clang not found" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
report() { # status label
  if [ "$1" -eq 0 ]; then echo "ok   $2"; passed=$((passed + 1)); else echo "FAIL $2"; failed=$((failed + 1)); fi
}

# 1. Record layouts.
for target in i686-pc-windows-msvc x86_64-pc-windows-msvc; do
  for source in layout_asserts.c layout_asserts.cpp; do
    case $source in
      *.c) lang=(-x c -std=c99) ;;
      *) lang=(-x c++ -std=c++17) ;;
    esac
    "$clang_bin" --target="$target" -ffreestanding -fsyntax-only -Werror -Wall -Wextra -pedantic -Wno-unused-function \
      "${lang[@]}" -I"$include_dir" "$contracts/$source"
    report $? "layout $target $source"
  done
done

# 2. Plug-in interface tables: "slot name" pairs from the header comments ...
declared_slots() { # header interface
  awk -v iface="$2" '
    $0 ~ "^struct " iface " [{]" { inside = 1; next }
    inside && /^};/ { inside = 0 }
    inside && /virtual / { buf = $0; collecting = 1 }
    inside && collecting && !/virtual / { buf = buf " " $0 }
    inside && collecting && /\/\* *[0-9]+/ {
      name = buf; sub(/\(.*/, "", name); n = split(name, words, /[ *&]+/); name = words[n]
      match(buf, /\/\* *[0-9]+/); slot = substr(buf, RSTART + 2, RLENGTH - 2) + 0
      print slot, name; collecting = 0
    }' "$include_dir/kalde/$1"
}
# ... and as the compiler lays them out.
compiled_slots() { # dump interface
  awk -v iface="$2" '
    $0 ~ "[Tt]able indices for ." iface ". " { inside = 1; next }
    inside && NF == 0 { inside = 0 }
    inside && match($0, iface "::[A-Za-z0-9_]+") {
      print $1 + 0, substr($0, RSTART + length(iface) + 2, RLENGTH - length(iface) - 2)
    }
  ' "$1"
}

for target in i686-pc-windows-msvc x86_64-pc-windows-msvc i686-w64-windows-gnu x86_64-w64-windows-gnu; do
  dump=$work/$target.vtables
  if ! "$clang_bin" --target="$target" -ffreestanding -c -o "$work/$target.o" -x c++ -std=c++17 -Wno-unused-function \
      -I"$include_dir" -Xclang -fdump-vtable-layouts "$contracts/plugin_vtables.cpp" >"$dump" 2>&1; then
    cat "$dump"
    report 1 "tables $target (compile)"
    continue
  fi
  for pair in render.h:RendImp sound.h:SoundImp input.h:InputImp; do
    header=${pair%%:*}
    iface=${pair#*:}
    declared_slots "$header" "$iface" | sort -n >"$work/declared"
    compiled_slots "$dump" "$iface" | sort -n >"$work/compiled"
    if [ -s "$work/declared" ] && diff "$work/declared" "$work/compiled" >"$work/diff"; then
      report 0 "tables $target $iface ($(wc -l <"$work/compiled") slots)"
    else
      cat "$work/diff"
      report 1 "tables $target $iface"
    fi
  done
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
