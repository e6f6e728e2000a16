#!/bin/bash
# Runs a game under Wine: a game folder (prog.dll beside its resources) or a project made from the
# template, which is built first. Further arguments go to kalde_host.exe. Without a display the
# game runs in a private Xvfb. The exit code is the game's.
#   scripts/run.sh GAME [HOST ARGUMENTS...]
# KALDE_TARGET=win32 builds a project for 32-bit Windows (Wine then needs the wine32 package).
set -uo pipefail
source "$(dirname "$0")/common.sh"
[ $# -ge 1 ] || kalde_fail "usage: scripts/run.sh GAME_FOLDER_OR_PROJECT [HOST ARGUMENTS...]"
game=$(kalde_game_folder "$1") || exit 1
shift
kalde_wine_prefix
echo "kalde: running $game" >&2
echo "kalde: its user:// (saves, logs/) is $(kalde_user_folder "$game")" >&2
cd "$game" && kalde_with_display "$KALDE_WINE" ./kalde_host.exe "$@"
status=$?
echo "kalde: the game ended with exit code $status" >&2
exit $status
