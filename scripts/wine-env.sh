# Sourced by the scripts that run Windows programs: the project's private 64-bit Wine set-up.
KALDE_ROOT=${KALDE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$KALDE_ROOT/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# Skip the Mono and Gecko install prompts: nothing here needs them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64
export WINESERVER=/usr/lib/wine/wineserver64
KALDE_WINE=/usr/lib/wine/wine64

# Creates the prefix once; concurrent callers wait for the first.
kalde_wine_prefix() {
  [ -f "$WINEPREFIX/.kalde-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.kalde-ready" ]; then
      echo "kalde: creating Wine prefix in $WINEPREFIX" >&2
      DISPLAY= "$KALDE_WINE" wineboot -i >/dev/null 2>&1
      "$WINESERVER" -w
      touch "$WINEPREFIX/.kalde-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
}
