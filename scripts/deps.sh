#!/bin/bash
# Cross-builds the static third-party libraries the host and plug-ins link against into
# build/deps/TARGET/{include,lib}, from Debian's source packages (Debian patches
# applied). Usage, from anywhere in the repo: scripts/deps.sh win64|win32
#
# The result is cached: build/deps/TARGET/.stamp records the pins and the recipe
# version below, and a matching stamp makes the script return at once.
set -euo pipefail

# Exact Debian source versions (bookworm). Change a pin or RECIPE to rebuild.
PINS=(
  "zlib=1:1.2.13.dfsg-1"
  "libpng1.6=1.6.39-2+deb12u5"
  "libjpeg-turbo=1:2.1.5-2"
  "freetype=2.12.1+dfsg-5+deb12u4"
  "libogg=1.3.5-3"
  "libvorbis=1.3.7-1"
)
# Bump when the way the libraries are configured or built changes.
RECIPE=2

usage() { echo "usage: scripts/deps.sh win64|win32" >&2; exit 2; }
[ $# -eq 1 ] || usage
TARGET=$1
case "$TARGET" in
  win64) TRIPLE=x86_64-w64-mingw32 PROCESSOR=x86_64 ARCH_FLAGS="" NASM_FORMAT=win64 ;;
  # Same float results on both targets: keep x87 out of the 32-bit build.
  win32) TRIPLE=i686-w64-mingw32 PROCESSOR=i686 ARCH_FLAGS="-msse2 -mfpmath=sse" NASM_FORMAT=win32 ;;
  *) usage ;;
esac

ROOT=$(cd "$(dirname "$0")/.." && pwd -P)
DEPS=$ROOT/build/deps
SRC=$DEPS/src
LOGS=$DEPS/logs
DEST=$DEPS/$TARGET
STAMP_TEXT=$(printf 'recipe %s\ntarget %s\n' "$RECIPE" "$TARGET"; printf '%s\n' "${PINS[@]}")

up_to_date() {
  [ -f "$DEST/.stamp" ] && [ "$(cat "$DEST/.stamp")" = "$STAMP_TEXT" ] &&
    for lib in libz.a libpng16.a libjpeg.a libfreetype.a libogg.a libvorbis.a libvorbisfile.a libvorbisenc.a; do [ -f "$DEST/lib/$lib" ] || return 1; done
}
if up_to_date; then echo "deps $TARGET up to date"; exit 0; fi

mkdir -p "$SRC" "$LOGS"
# One builder at a time: both targets share the unpacked sources and apt's state.
exec 9>"$DEPS/.lock"
flock 9
if up_to_date; then echo "deps $TARGET up to date"; exit 0; fi

fail() {  # fail MESSAGE [LOG]
  echo "deps $TARGET: $1" >&2
  if [ -n "${2:-}" ] && [ -f "$2" ]; then
    echo "--- last lines of $2" >&2
    tail -n 40 "$2" >&2
  fi
  exit 1
}

run_logged() {  # run_logged LOG CMD... : appends all output to LOG, shows its tail on failure
  local log=$1; shift
  echo "+ $*" >>"$log"
  "$@" >>"$log" 2>&1 || fail "command failed: $*" "$log"
}

# --- Debian sources -----------------------------------------------------------

SRC_LIST=/etc/apt/sources.list.d/kalde-src.sources
APT_UPDATED=0

# Adds deb-src entries mirroring the configured Debian binary entries; sets
# SRC_LIST_CHANGED=1 when it had to write them.
SRC_LIST_CHANGED=0
ensure_deb_src() {
  # deb-src configured by someone else already: leave apt's configuration alone.
  if grep -lsE '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources | grep -qvxF "$SRC_LIST" ||
     grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
    return 0
  fi
  local wanted
  [ -f /etc/apt/sources.list.d/debian.sources ] ||
    fail "no /etc/apt/sources.list.d/debian.sources to derive deb-src entries from"
  wanted=$(sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources)
  if [ "$(cat "$SRC_LIST" 2>/dev/null)" != "$wanted" ]; then
    printf '%s\n' "$wanted" >"$SRC_LIST" || fail "cannot write $SRC_LIST (run as root)"
    SRC_LIST_CHANGED=1
  fi
}

apt_update() {
  run_logged "$LOGS/sources.log" apt-get update -q
  APT_UPDATED=1
}

have_source_version() {  # have_source_version NAME VERSION
  local versions
  versions=$(apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p')
  grep -qxF "$2" <<<"$versions"
}

# Unpacks NAME=VERSION once into build/deps/src/NAME_VERSION/<tree>; sets SOURCE_DIR.
fetch_source() {
  local pin=$1 name=${1%%=*} version=${1#*=}
  local dir=$SRC/${name}_${version//:/_}
  if [ ! -f "$dir/.unpacked" ]; then
    if ! have_source_version "$name" "$version"; then
      [ "$APT_UPDATED" = 1 ] || apt_update
      have_source_version "$name" "$version" ||
        fail "Debian source $pin is not available; offered: $(apt-cache showsrc --only-source "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | tr '\n' ' ')"
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && run_logged "$LOGS/sources.log" apt-get source -q --only-source "$pin")
    touch "$dir/.unpacked"
  fi
  SOURCE_DIR=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$SOURCE_DIR" ] || fail "no unpacked tree in $dir"
}

need_sources=0
for pin in "${PINS[@]}"; do
  name=${pin%%=*} version=${pin#*=}
  [ -f "$SRC/${name}_${version//:/_}/.unpacked" ] || need_sources=1
done
if [ "$need_sources" = 1 ]; then
  : >"$LOGS/sources.log"
  ensure_deb_src
  if [ "$SRC_LIST_CHANGED" = 1 ] || ! compgen -G '/var/lib/apt/lists/*_Sources*' >/dev/null; then
    apt_update
  fi
fi

declare -A TREE VERSION
fetch_start=$SECONDS
for pin in "${PINS[@]}"; do
  fetch_source "$pin"
  TREE[${pin%%=*}]=$SOURCE_DIR
  VERSION[${pin%%=*}]=${pin#*=}
done
[ "$need_sources" = 0 ] || echo "deps: Debian sources unpacked in build/deps/src ($((SECONDS - fetch_start)) s)"

# --- build --------------------------------------------------------------------

WORK=$DEPS/.build-$TARGET
OUT=$WORK/out
rm -rf "$WORK"
mkdir -p "$OUT/include" "$OUT/lib"
JOBS=$(nproc 2>/dev/null || echo 2)

cat >"$WORK/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $PROCESSOR)
set(CMAKE_C_COMPILER $TRIPLE-gcc-posix)
set(CMAKE_CXX_COMPILER $TRIPLE-g++-posix)
set(CMAKE_RC_COMPILER $TRIPLE-windres)
set(CMAKE_C_FLAGS_INIT "$ARCH_FLAGS")
set(CMAKE_FIND_ROOT_PATH /usr/$TRIPLE $OUT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

cmake_configure() {  # cmake_configure LOG SRCDIR BUILDDIR ARGS...
  local log=$1 src=$2 build=$3; shift 3
  run_logged "$log" cmake -S "$src" -B "$build" -G "Unix Makefiles" -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$WORK/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$build-stage" "$@"
}

built() {  # built LIBRARY SOURCE_PACKAGE START_SECONDS
  echo "deps $TARGET: $1 ${VERSION[$2]} ($((SECONDS - $3)) s)"
}

# zlib: Debian's tree lacks the win32 resource files its own CMake and
# Makefile.gcc want for the DLL, so compile the static library directly.
build_zlib() {
  local start=$SECONDS src=${TREE[zlib]} log=$LOGS/$TARGET-zlib.log obj=$WORK/zlib
  : >"$log"
  mkdir -p "$obj"
  local c objs=()
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
           inffast inflate inftrees trees uncompr zutil; do
    run_logged "$log" "$TRIPLE-gcc-posix" -O2 -DNDEBUG $ARCH_FLAGS -Wall \
      -I"$src" -c "$src/$c.c" -o "$obj/$c.o"
    objs+=("$obj/$c.o")
  done
  run_logged "$log" "$TRIPLE-ar" rcs "$OUT/lib/libz.a" "${objs[@]}"
  cp "$src/zlib.h" "$src/zconf.h" "$OUT/include/"
  built zlib zlib "$start"
}

build_libpng() {
  local start=$SECONDS src=${TREE[libpng1.6]} log=$LOGS/$TARGET-libpng.log b=$WORK/libpng
  : >"$log"
  cmake_configure "$log" "$src" "$b" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -Dld-version-script=OFF \
    -DZLIB_INCLUDE_DIR="$OUT/include" -DZLIB_LIBRARY="$OUT/lib/libz.a"
  run_logged "$log" cmake --build "$b" --target png_static -j "$JOBS"
  cp "$b/libpng16.a" "$OUT/lib/"
  cp "$src/png.h" "$src/pngconf.h" "$b/pnglibconf.h" "$OUT/include/"
  built libpng libpng1.6 "$start"
}

# libjpeg-turbo with its SIMD code and the default libjpeg v6b API (62).
build_libjpeg() {
  local start=$SECONDS src=${TREE[libjpeg-turbo]} log=$LOGS/$TARGET-libjpeg.log b=$WORK/libjpeg
  local nasm
  nasm=$(command -v nasm) || fail "nasm not found (needed for libjpeg-turbo's SIMD code)"
  : >"$log"
  cmake_configure "$log" "$src" "$b" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
    -DCMAKE_ASM_NASM_COMPILER="$nasm" -DCMAKE_ASM_NASM_OBJECT_FORMAT="$NASM_FORMAT"
  run_logged "$log" cmake --build "$b" --target jpeg-static -j "$JOBS"
  cp "$b/libjpeg.a" "$OUT/lib/"
  cp "$src/jpeglib.h" "$src/jerror.h" "$src/jmorecfg.h" "$b/jconfig.h" "$OUT/include/"
  built libjpeg libjpeg-turbo "$start"
}

# FreeType on its own: fonts come in as TrueType/OpenType, no compressed or
# colour-bitmap fonts and no shaping, so none of its optional dependencies.
build_freetype() {
  local start=$SECONDS src=${TREE[freetype]} log=$LOGS/$TARGET-freetype.log b=$WORK/freetype
  : >"$log"
  cmake_configure "$log" "$src" "$b" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  # FT_DISABLE_ZLIB only skips the system zlib; FreeType would still compile its
  # private zlib copy, whose exported inflate/crc32 symbols clash with libz.a at
  # link time. Switch gzip support off in the generated (and installed) options.
  sed -i 's|^#define FT_CONFIG_OPTION_USE_ZLIB$|/* #define FT_CONFIG_OPTION_USE_ZLIB */|' \
    "$b/include/freetype/config/ftoption.h"
  run_logged "$log" cmake --build "$b" -j "$JOBS"
  run_logged "$log" cmake --install "$b"
  ! grep -q '^#define FT_CONFIG_OPTION_USE_ZLIB' "$b-stage/include/freetype2/freetype/config/ftoption.h" ||
    fail "FreeType was built with its private zlib" "$log"
  cp "$b-stage/lib/libfreetype.a" "$OUT/lib/"
  cp -r "$b-stage/include/freetype2" "$OUT/include/"
  built freetype freetype "$start"
}

# libogg and libvorbis for the sound plug-in's Ogg Vorbis decoder; libvorbisenc only makes the
# tests' sample files.
build_libogg() {
  local start=$SECONDS src=${TREE[libogg]} log=$LOGS/$TARGET-libogg.log b=$WORK/libogg
  : >"$log"
  cmake_configure "$log" "$src" "$b" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
  run_logged "$log" cmake --build "$b" --target ogg -j "$JOBS"
  run_logged "$log" cmake --install "$b"
  cp "$b-stage/lib/libogg.a" "$OUT/lib/"
  cp -r "$b-stage/include/ogg" "$OUT/include/"
  built libogg libogg "$start"
}

build_libvorbis() {
  local start=$SECONDS src=${TREE[libvorbis]} log=$LOGS/$TARGET-libvorbis.log b=$WORK/libvorbis
  : >"$log"
  cmake_configure "$log" "$src" "$b" -DBUILD_TESTING=OFF \
    -DOGG_INCLUDE_DIR="$OUT/include" -DOGG_LIBRARY="$OUT/lib/libogg.a"
  run_logged "$log" cmake --build "$b" --target vorbis vorbisfile vorbisenc -j "$JOBS"
  cp "$b/lib/libvorbis.a" "$b/lib/libvorbisfile.a" "$b/lib/libvorbisenc.a" "$OUT/lib/"
  mkdir -p "$OUT/include/vorbis"
  cp "$src"/include/vorbis/{codec.h,vorbisfile.h,vorbisenc.h} "$OUT/include/vorbis/"
  built libvorbis libvorbis "$start"
}

build_zlib
build_libpng
build_libjpeg
build_freetype
build_libogg
build_libvorbis

printf '%s\n' "$STAMP_TEXT" >"$OUT/.stamp"
rm -rf "$DEST"
mv "$OUT" "$DEST"
rm -rf "$WORK"
