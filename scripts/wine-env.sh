# Sourced by the scripts that run Windows programs: the project's private Wine set-up. The prefix
# is a 64-bit one; 32-bit programs run in it through the 32-bit loader (Debian's wine32:i386).
KALDE_ROOT=${KALDE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$KALDE_ROOT/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# Skip the Mono and Gecko install prompts: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64
export WINESERVER=/usr/lib/wine/wineserver64
KALDE_WINE=/usr/lib/wine/wine64
KALDE_WINE32=/usr/lib/wine/wine

# Creates the prefix once; concurrent callers wait for the first. A program that crashes gets its
# backtrace printed by Wine's debugger and ends, instead of waiting behind a crash dialog that
# nobody sees (which would hold a test until its time-out).
kalde_wine_prefix() {
  [ -f "$WINEPREFIX/.kalde-ready-2" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.kalde-ready-2" ]; then
      [ -f "$WINEPREFIX/.kalde-ready" ] || echo "kalde: creating Wine prefix in $WINEPREFIX" >&2
      DISPLAY= "$KALDE_WINE" wineboot -i >/dev/null 2>&1
      DISPLAY= "$KALDE_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
      "$WINESERVER" -w
      touch "$WINEPREFIX/.kalde-ready" "$WINEPREFIX/.kalde-ready-2"
    fi
  ) 9>"$WINEPREFIX.lock"
}

# Prints the machine of a Windows program: i386, amd64, or nothing when it is not one.
kalde_pe_machine() {
  local file=$1 offset machine
  [ -f "$file" ] || return 0
  offset=$(od -An -tu4 -j60 -N4 "$file" 2>/dev/null | tr -d ' ')
  [ -n "$offset" ] || return 0
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$file" 2>/dev/null | tr -d ' ')
  case $machine in 014c) echo i386 ;; 8664) echo amd64 ;; esac
}

# The Wine loader for a program: the 32-bit one for i386 programs, the 64-bit one otherwise.
kalde_wine_for() {
  if [ "$(kalde_pe_machine "$1")" = i386 ]; then echo "$KALDE_WINE32"; else echo "$KALDE_WINE"; fi
}

# Why 32-bit Windows programs cannot run here, in one line; nothing when they can. PROBE is the
# 32-bit kalde_probe.exe.
kalde_wine32_problem() {
  local probe=$1 status output folder
  if [ ! -x "$KALDE_WINE32" ]; then
    echo "32-bit Wine is not installed ($KALDE_WINE32 is missing; as root: dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386)"
    return
  fi
  output=$("$KALDE_WINE32" --version 2>&1 </dev/null)
  status=$?
  if [ $status -ne 0 ]; then
    case $output in
      *"Exec format error"*|*"cannot execute binary file"*)
        echo "this machine cannot run 32-bit x86 programs: its kernel refuses them (Exec format error), so 32-bit Wine cannot start" ;;
      *) echo "32-bit Wine does not start ($KALDE_WINE32 --version exited with $status)" ;;
    esac
    return
  fi
  kalde_wine_prefix
  folder=$(mktemp -d)
  (cd "$folder" && timeout 120 "$KALDE_WINE32" "$probe" exit 0 >/dev/null 2>&1 </dev/null)
  status=$?
  rm -rf "$folder"
  if [ $status -ne 0 ]; then
    echo "a 32-bit program does not run under Wine on this machine ($(basename "$probe") exited with $status)"
  fi
}
