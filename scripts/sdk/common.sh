# shellcheck shell=bash
# Sourced by the SDK's scripts: where the SDK lies, how Wine is run, and how a game folder gets its
# host. Settings (environment):
#   WINEPREFIX   the Wine prefix to use (default ~/.local/share/kalde/wine, made on first use)
#   KALDE_WINE   the Wine program (default: wine from PATH)
#   DISPLAY      the X display; without one a private Xvfb is started for the run
KALDE_SDK=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$HOME/.local/share/kalde/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# The Mono and Gecko install prompts would wait for a person: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
KALDE_WINE=${KALDE_WINE:-wine}

kalde_fail() { echo "kalde: $*" >&2; exit 1; }

kalde_need() { # program package
  command -v "$1" >/dev/null 2>&1 || kalde_fail "$1 is missing: install it with 'sudo apt install $2'"
}

# Creates the prefix once (a few seconds the first time). In a prefix made here a game that crashes
# prints Wine's backtrace to the terminal and ends, instead of opening a crash dialog that nobody
# sees in a private Xvfb (an unattended run would wait for ever).
kalde_wine_prefix() {
  command -v "$KALDE_WINE" >/dev/null 2>&1 || [ -x "$KALDE_WINE" ] ||
    kalde_fail "Wine is missing: install it with 'sudo apt install wine wine64' (and wine32 for win32 games)"
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  echo "kalde: making the Wine prefix $WINEPREFIX" >&2
  mkdir -p "$(dirname "$WINEPREFIX")"
  DISPLAY='' "$KALDE_WINE" wineboot -i >/dev/null 2>&1
  DISPLAY='' "$KALDE_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w 2>/dev/null || true
}

# Runs a command with an X display: the caller's, or a private Xvfb (24-bit) on a free display.
kalde_with_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; return $?; fi
  kalde_need Xvfb xvfb
  local n xvfb_pid status
  for n in $(seq 91 140); do
    { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      DISPLAY=":$n" "$@"
      status=$?
      kill "$xvfb_pid" 2>/dev/null
      wait "$xvfb_pid" 2>/dev/null
      return $status
    fi
  done
  kalde_fail "no free display for Xvfb"
}

# win64 or win32: the machine a program library (or executable) was built for.
kalde_target_of() {
  local file=$1 pe machine
  pe=$(od -An -tu4 -j60 -N4 "$file" 2>/dev/null | tr -d ' ')
  [ -n "$pe" ] || kalde_fail "$file is not a Windows library"
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$file" | tr -d ' ')
  case $machine in
    8664) echo win64 ;;
    014c) echo win32 ;;
    *) kalde_fail "$file is built for an unknown machine ($machine)" ;;
  esac
}

# A game folder from a folder or a project made from the template: a project (CMakeLists.txt and
# res/) is built first with the host copied beside it. Prints the game folder.
kalde_game_folder() {
  local dir=$1 target=${KALDE_TARGET:-win64}
  [ -d "$dir" ] || kalde_fail "$dir is not a folder"
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/CMakeLists.txt" ] && [ -d "$dir/res" ]; then
    kalde_need cmake cmake
    echo "kalde: building $dir for $target" >&2
    (cd "$dir" && cmake --preset "$target" -DKALDE_HOST_DIR="$KALDE_SDK/bin/$target" >&2 &&
      cmake --build --preset "$target" >&2) || kalde_fail "the build of $dir failed"
    dir=$dir/build/$target/game
  fi
  [ -f "$dir/prog.dll" ] || kalde_fail "$dir has no prog.dll (build the game first)"
  # The folder runs as it would on Windows: the host and its plug-ins beside prog.dll.
  if [ ! -f "$dir/kalde_host.exe" ]; then
    target=$(kalde_target_of "$dir/prog.dll")
    echo "kalde: putting the $target host and plug-ins into $dir" >&2
    cp "$KALDE_SDK/bin/$target/"{kalde_host.exe,gfx_d3d8.dll,snd_std.dll,snd_dev.dll,inp_pad.dll} "$dir/"
  fi
  echo "$dir"
}

# Where user:// of a game folder lies on disk: the shared application data of the prefix, then the
# developer and the program id of res://prog.xml (characters other than letters, digits and "-"
# of the id become "_").
kalde_user_folder() {
  local prog=$1/prog.xml id developer
  id=$(grep -o 'program_id="[^"]*"' "$prog" 2>/dev/null | head -1 | sed 's/^program_id="//; s/"$//')
  developer=$(grep -o ' developer="[^"]*"' "$prog" 2>/dev/null | head -1 | sed 's/^ developer="//; s/"$//')
  id=$(printf '%s' "$id" | tr -c 'A-Za-z0-9-' '_' | cut -c1-31)
  developer=$(printf '%s' "$developer" | cut -c1-31)
  echo "$WINEPREFIX/drive_c/ProgramData/${developer:-<developer>}/${id:-<program id>}"
}
