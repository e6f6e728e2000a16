#!/bin/bash
# Makes a new game project from the template: the CMake project, the engine's public headers, the
# resource folder with the template's picture and font (drawn by a build; see cmake/KaldeKit.cmake)
# and a README. The title is the folder's name unless one is given; the game's id is made from it.
#   scripts/new-game.sh GENERATED_RES DIR [TITLE]
# GENERATED_RES is build/<target>/generated/template_res of a finished build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
art=${1:?usage: new-game.sh GENERATED_RES DIR [TITLE]}
dir=${2:?usage: new-game.sh GENERATED_RES DIR [TITLE]}
base=$(basename "$dir")
title=${3:-$base}

fail() { echo "kalde new: $*" >&2; exit 1; }

if [ -e "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ]; then
  fail "$dir already exists and is not empty; nothing was written"
fi
for file in sprites/hero.png fonts/title.mft; do
  [ -f "$art/$file" ] || fail "the template's $file is missing from $art (build KALDE first)"
done
# The title lands in C++ strings, XML attributes and a Markdown heading: plain characters only.
case $title in
  *[!A-Za-z0-9\ ._-]*|'') fail "the title '$title' may only hold letters, digits, spaces, '.', '_' and '-'" ;;
esac
[ ${#title} -le 100 ] || fail "the title is longer than 100 characters"
# The id names the user data folder and the single-instance lock: lower case, no spaces.
id=$(printf '%s' "$title" | tr 'A-Z' 'a-z' | tr -c 'a-z0-9_-' '_' | cut -c1-31)
developer="Game Maker"

mkdir -p "$dir"
cp -r "$root/template/." "$dir/"
mkdir -p "$dir/include" "$dir/res/sprites" "$dir/res/fonts"
cp -r "$root/src/include/kalde" "$dir/include/"
cp "$art/sprites/hero.png" "$dir/res/sprites/"
cp "$art/fonts/title.mft" "$dir/res/fonts/"
for file in CMakeLists.txt README.md res/prog.xml src/game.cpp; do
  sed -i -e "s/@ID@/$id/g" -e "s/@TITLE@/$title/g" -e "s/@DEVELOPER@/$developer/g" "$dir/$file"
done
echo "kalde new: made $title in $dir"
