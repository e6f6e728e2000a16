#!/bin/bash
# The game maker's kit end to end:
#  1. a game made from the template (and the refusals of the maker) builds with its own CMake
#     project for the build's target, without compiler runtime DLLs, and runs with that target's
#     host: its first frame shows the sprite and the text (template_game_test.cpp);
#  2. (win64 only) the guide's snippets are the compiled examples (the build compiles
#     docs/examples itself);
#  3. (win64 only) the SDK archive holds the runtime and tools of both targets, the headers, the
#     guide, the template and the Linux scripts, and its headers compile alone and keep their MSVC
#     layouts.
# Usage: kit_test.sh BUILD_DIR (build/win64 or build/win32; for win64, build/win32 beside it must
# be built too)
set -u
build=$(cd "${1:?usage: kit_test.sh BUILD_DIR}" && pwd)
target=$(basename "$build")
root=$(cd "$(dirname "$0")/../.." && pwd)
art=$build/generated/template_res
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() { # label command...
  local label=$1; shift
  if "$@" >"$work/out" 2>&1; then echo "ok   $label"; return 0; fi
  echo "FAIL $label"
  cat "$work/out"
  failed=$((failed + 1))
  return 1
}
refuses() { ! "$@"; }

# 1. The template.
game=$work/kit_game
check "new game" "$root/scripts/new-game.sh" "$art" "$game" "Kit Game 1.0"
check "id and title filled in" grep -q 'program_id="kit_game_1_0" name="Kit Game 1.0"' "$game/res/prog.xml"
check "no placeholder left" refuses grep -rq '@[A-Z]*@' "$game"
check "headers copied" cmp "$root/src/include/kalde/kalde.h" "$game/include/kalde/kalde.h"
check "refuses a folder in use" refuses "$root/scripts/new-game.sh" "$art" "$game"
i=0
for title in 'Quote"s' 'a<b' 'back\slash' 'semi;colon'; do
  i=$((i + 1))
  check "refuses the title $title" refuses "$root/scripts/new-game.sh" "$art" "$work/bad$i" "$title"
done
# The win64 kit also builds the win32 game (not run): its build is checked on a machine that
# cannot run 32-bit programs too.
built_targets=$target; [ "$target" = win64 ] && built_targets="win64 win32"
for built in $built_targets; do
  case $built in win64) triple=x86_64-w64-mingw32 ;; win32) triple=i686-w64-mingw32 ;; esac
  # As from an SDK: the host and its plug-ins of the same target join the game folder.
  check "template builds for $built" bash -c "cd '$game' && cmake --preset $built -DKALDE_HOST_DIR='$(dirname "$build")/$built/bin' && cmake --build --preset $built"
  check "$built game folder" test -f "$game/build/$built/game/prog.dll" -a -f "$game/build/$built/game/sprites/hero.png"
  check "$built prog.dll exports its interface" bash -c "$triple-objdump -p '$game/build/$built/prog.dll' | grep -q KD_GetProgramInterface"
  check "$built needs no runtime DLL" bash "$root/tests/contracts/check_static_runtime.sh" "$game/build/$built" "$triple-objdump"
done
# The case skips without its variables: insist that it ran.
check "host beside the $target game" test -f "$game/build/$target/game/kalde_host.exe" -a -f "$game/build/$target/game/gfx_d3d8.dll"
check "template game runs on $target" bash -c "cd '$build/bin' && KALDE_KIT_GAME='$game/build/$target/game' KALDE_KIT_TITLE='Kit Game 1.0' \
  '$root/scripts/wine-run' ./kalde_kit_tests.exe >'$work/game.out' 2>&1; status=\$?; grep -v ALSA '$work/game.out'; \
  [ \$status -eq 0 ] && grep -q '^\[       OK \] TemplateGame' '$work/game.out'"

if [ "$target" != win64 ]; then
  echo "kit: $failed failed"
  [ "$failed" -eq 0 ]
  exit
fi

# 2. The guide.
check "guide snippets match docs/examples" "$root/scripts/guide-examples.sh" --check

# 3. The SDK.
sdk_zip=$work/kalde-sdk.zip
if ! check "sdk packs" "$root/scripts/make-sdk.sh" "$sdk_zip"; then
  echo "kit: $failed failed"
  exit 1
fi
(cd "$work" && cmake -E tar xf "$sdk_zip")
sdk=$work/kalde-sdk
listed=(README.md docs/guide.md docs/examples template/CMakeLists.txt template/CMakePresets.json
  template/src/game.cpp template/res/prog.xml template/res/sprites/hero.png template/res/fonts/title.mft
  template/include/kalde/kalde.h scripts/common.sh scripts/run.sh scripts/screenshot.sh scripts/tool.sh)
for header in "$root"/src/include/kalde/*.h; do listed+=("include/kalde/$(basename "$header")"); done
for target in win64 win32; do
  for file in kalde_host.exe gfx_d3d8.dll snd_std.dll snd_dev.dll inp_pad.dll; do listed+=("bin/$target/$file"); done
  for tool in "$root"/tools/*/; do listed+=("bin/$target/$(basename "$tool").exe"); done
done
for file in "${listed[@]}"; do check "sdk holds $file" test -e "$sdk/$file"; done
check "sdk template is a made game" grep -q 'name="My Game"' "$sdk/template/res/prog.xml"
check "sdk win32 host is 32-bit" bash -c "i686-w64-mingw32-objdump -f '$sdk/bin/win32/kalde_host.exe' | grep -q pei-i386"
clang_bin=$(command -v clang || true)
for header in "$sdk"/include/kalde/*.h; do
  name=$(basename "$header")
  for target in i686-pc-windows-msvc x86_64-pc-windows-msvc; do
    for lang in c c++; do
      check "sdk $name alone, $target $lang" bash -c "printf '#include <kalde/$name>\n' | '$clang_bin' --target=$target \
        -ffreestanding -fsyntax-only -Werror -Wall -Wextra -pedantic -x $lang -I'$sdk/include' -"
    done
  done
done
check "sdk headers keep the MSVC layouts" bash "$root/tests/contracts/check_msvc_layout.sh" "$root" "$sdk/include"

# 4. The SDK on its own, as a game maker on Linux uses it: the scripts share the test prefix and
# Wine; popups are answered.
source "$root/scripts/wine-env.sh"
kalde_wine_prefix
export KALDE_WINE KALDE_TEST_POPUP_ANSWER=ok
check "sdk template README has no KALDE-tree commands" refuses grep -qF './kalde' "$sdk/template/README.md"
cp -r "$sdk/template" "$work/sdk_game"
sdk_game=$work/sdk_game
check "sdk screenshot.sh builds and pictures the template" bash -c "cd '$work' && DISPLAY= '$sdk/scripts/screenshot.sh' \
  '$sdk_game' shots/sdk.png 20 && test -s shots/sdk.png && head -c 8 shots/sdk.png | grep -q PNG"
check "sdk build put the host beside the game" test -f "$sdk_game/build/win64/game/kalde_host.exe"
check "sdk run.sh runs the game folder to its end" bash -c "DISPLAY= '$sdk/scripts/run.sh' '$sdk_game/build/win64/game' \
  --screenshot=res://run.png --screenshot-frame=10 2>'$work/run.err'; status=\$?; cat '$work/run.err'; [ \$status -eq 0 ]"
user_folder=$(sed -n 's/^kalde: its user:\/\/ (saves, logs\/) is //p' "$work/run.err" 2>/dev/null)
check "sdk run.sh names the user folder, which holds the log" bash -c "[ -n '$user_folder' ] && \
  grep -q 'Logging started' '$user_folder'/logs/kalde-*.log"
mkdir -p "$work/pakme/gfx"
echo pixels >"$work/pakme/gfx/a.txt"
check "sdk tool.sh runs kalde_pak" bash -c "cd '$work' && '$sdk/scripts/tool.sh' kalde_pak pack pakme/gfx gfx.pak && \
  '$sdk/scripts/tool.sh' kalde_pak list gfx.pak | grep -q a.txt"

echo "kit: $failed failed"
[ "$failed" -eq 0 ]
