#!/bin/bash
# Runs a game (as scripts/run.sh does) until its FRAME-th frame (120, about two seconds), saves
# that frame as a PNG and ends the game.
#   scripts/screenshot.sh GAME [OUTPUT.png] [FRAME]
set -uo pipefail
source "$(dirname "$0")/common.sh"
[ $# -ge 1 ] || kalde_fail "usage: scripts/screenshot.sh GAME_FOLDER_OR_PROJECT [OUTPUT.png] [FRAME]"
game=$(kalde_game_folder "$1") || exit 1
output=${2:-screenshot.png}
frame=${3:-120}
case $output in /*) ;; *) output=$PWD/$output ;; esac
kalde_wine_prefix
# The host writes the picture into the game folder; it is moved to OUTPUT afterwards.
rm -f "$game/kalde-screenshot.png"
(cd "$game" && kalde_with_display "$KALDE_WINE" ./kalde_host.exe --screenshot=res://kalde-screenshot.png \
  --screenshot-frame="$frame")
status=$?
[ -f "$game/kalde-screenshot.png" ] ||
  kalde_fail "no screenshot was saved (exit code $status; did the game end before frame $frame? see its log in $(kalde_user_folder "$game")/logs)"
mkdir -p "$(dirname "$output")"
mv "$game/kalde-screenshot.png" "$output"
echo "kalde: screenshot saved to $output"
