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
mkdir -p "$sdk/include" "$sdk/docs" "$sdk/scripts"
cp -r "$root/src/include/kalde" "$sdk/include/"
cp "$root/docs/guide.md" "$sdk/docs/"
cp -r "$root/docs/examples" "$sdk/docs/"
cp "$root"/scripts/sdk/*.sh "$sdk/scripts/"
chmod +x "$sdk"/scripts/run.sh "$sdk"/scripts/screenshot.sh "$sdk"/scripts/tool.sh
"$root/scripts/new-game.sh" "$root/build/win64/generated/template_res" "$sdk/template" "My Game" >/dev/null
cat >"$sdk/README.md" <<'TEXT'
# KALDE SDK

    bin/win64, bin/win32   kalde_host.exe, the render plug-in gfx_d3d8.dll, the sound plug-ins
                           snd_std.dll and snd_dev.dll, the gamepad plug-in inp_pad.dll, and the tools
                           (kalde_pak.exe, kalde_font.exe)
    include/kalde/         the public headers a game (prog.dll) is built against
    docs/guide.md          the game maker's guide; docs/examples/ holds its examples
    template/              a game project to start from: copy it, build it (see its README.md)
    scripts/               running games, screenshots and the tools under Wine on Linux

Read docs/guide.md first.

## On Windows

A game folder holds kalde_host.exe, its plug-ins, prog.dll and the game's resources side by side;
start kalde_host.exe in it. user:// (saves, settings, logs/) is
C:\ProgramData\<developer>\<program id>\.

## On Linux

Games are built with the mingw-w64 cross compilers and run under Wine. On Debian or Ubuntu:

    sudo apt install cmake g++-mingw-w64-x86-64 wine wine64 xvfb
    # 32-bit games too:
    sudo dpkg --add-architecture i386 && sudo apt update && sudo apt install g++-mingw-w64-i686 wine32

Then, from this folder:

    cp -r template ~/mygame                     # your own copy of the template
    scripts/run.sh ~/mygame                     # builds it (win64) and runs it; Escape quits
    scripts/screenshot.sh ~/mygame shot.png     # its 120th frame as a PNG, then it ends
    scripts/tool.sh kalde_pak                   # the tools, with their usage
    scripts/tool.sh kalde_font

scripts/run.sh also runs a finished game folder (prog.dll and its resources; the host is copied
in when missing) and passes further arguments to kalde_host.exe. KALDE_TARGET=win32 builds a
project for 32-bit Windows. Without a display (a server, a container) the scripts start a private
Xvfb; the picture is then only in screenshots.

Where the files go: Wine keeps its Windows folders in the prefix ~/.local/share/kalde/wine (set
WINEPREFIX to use another), made on the first run. user:// of a game is
~/.local/share/kalde/wine/drive_c/ProgramData/<developer>/<program id>/, with the log files in
its logs/ folder; scripts/run.sh prints the folder when the game starts. res:// is the game folder
itself. The game's exit code is the script's.

Unattended runs (tests, build servers) must not wait on a popup: set KALDE_TEST_POPUP_ANSWER=ok
(or cancel, yes, no) and every popup is answered so, and written to the file named by
KALDE_TEST_POPUP_LOG when that is set. See "Popups" in docs/guide.md.
TEXT
mkdir -p "$(dirname "$output")"
rm -f "$output"
(cd "$stage" && cmake -E tar cf "$output" --format=zip kalde-sdk)
echo "kalde sdk: $output"
