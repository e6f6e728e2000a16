#!/bin/bash
# Packs what a game maker needs into one archive: the host and its plug-ins and the tools for both
# targets, the public headers, the guide with its examples, and a game project made from the
# template. Both targets must be built first.
#   scripts/make-sdk.sh OUTPUT.zip
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=${1:?usage: make-sdk.sh OUTPUT.zip}
case $output in /*) ;; *) output=$PWD/$output ;; esac

runtime=(kalde_host.exe gfx_d3d8.dll snd_std.dll snd_dev.dll inp_pad.dll)
tools=()
for dir in "$root"/tools/*/; do tools+=("$(basename "$dir").exe"); done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
sdk=$stage/kalde-sdk
for target in win64 win32; do
  case $target in win64) triple=x86_64-w64-mingw32 ;; win32) triple=i686-w64-mingw32 ;; esac
  mkdir -p "$sdk/bin/$target"
  for file in "${runtime[@]}" "${tools[@]}"; do
    built=$root/build/$target/bin/$file
    [ -f "$built" ] || { echo "kalde sdk: $built is missing (build both targets first)" >&2; exit 1; }
    # The builds keep debug information; the SDK's copies go without it.
    "$triple-strip" --strip-debug -o "$sdk/bin/$target/$file" "$built"
  done
done
mkdir -p "$sdk/include" "$sdk/docs"
cp -r "$root/src/include/kalde" "$sdk/include/"
cp "$root/docs/guide.md" "$sdk/docs/"
cp -r "$root/docs/examples" "$sdk/docs/"
"$root/scripts/new-game.sh" "$root/build/win64/generated/template_res" "$sdk/template" "My Game" >/dev/null
cat >"$sdk/README.md" <<'TEXT'
# KALDE SDK

    bin/win64, bin/win32   kalde_host.exe, the render plug-in gfx_d3d8.dll, the sound plug-ins
                           snd_std.dll and snd_dev.dll, the gamepad plug-in inp_pad.dll, and the tools (kalde_pak.exe, ...)
    include/kalde/         the public headers a game (prog.dll) is built against
    docs/guide.md          the game maker's guide; docs/examples/ holds its examples
    template/              a game project to start from: copy it, build it (see its README.md)

A game folder holds kalde_host.exe, its plug-ins, prog.dll and the game's resources side by side;
start kalde_host.exe in it. Read docs/guide.md first.
TEXT
mkdir -p "$(dirname "$output")"
rm -f "$output"
(cd "$stage" && cmake -E tar cf "$output" --format=zip kalde-sdk)
echo "kalde sdk: $output"
