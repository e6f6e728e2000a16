#!/usr/bin/env bash
# Checks the contract layouts under the other object convention that separately built programs and
# plug-ins may use: clang targeting the MSVC ABI, 32- and 64-bit, C and C++. The same static asserts
# must hold there as under mingw. Usage: check_msvc_layout.sh SOURCE_DIR
set -u

src_dir=${1:?usage: check_msvc_layout.sh SOURCE_DIR}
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

failures=0
for target in i686-pc-windows-msvc x86_64-pc-windows-msvc; do
  for source in layout_asserts.c layout_asserts.cpp; do
    case $source in
      *.c) lang=(-x c -std=c99) ;;
      *) lang=(-x c++ -std=c++17) ;;
    esac
    if "$clang_bin" --target="$target" -ffreestanding -fsyntax-only -Werror -Wall -Wextra -Wno-unused-function "${lang[@]}" \
        -I"$src_dir/src/include" "$src_dir/tests/contracts/$source"; then
      echo "ok   $target $source"
    else
      echo "FAIL $target $source"
      failures=$((failures + 1))
    fi
  done
done

echo "$failures failed"
[ "$failures" -eq 0 ]
