#!/bin/bash
# Installs the Debian packages KALDE needs; quiet when all is there.
#   scripts/setup.sh          what building the engine and running a game needs
#   scripts/setup.sh test     that, and what the tests need: GoogleTest, the native sanitizer and
#                             fuzzing tool chain, an audio server, clang's MSVC-ABI tool chain, and
#                             32-bit Wine so the win32 build runs too
set -e
packages=(
  cmake make dpkg-dev nasm
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix
  wine wine64 xvfb xauth x11-utils fonts-dejavu-core fonts-wqy-microhei
  # the build's own generators (built-in font, demo and template art) run natively
  g++ libfreetype-dev libpng-dev zlib1g-dev
)
if [ "${1:-}" = test ]; then
  packages+=(
    googletest clang lld llvm
    pulseaudio pulseaudio-utils
    libclang-rt-14-dev libjpeg-dev libvorbis-dev libgtest-dev
    wine32:i386
  )
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "kalde: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# 32-bit Wine comes from Debian's i386 architecture.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq >/dev/null
apt-get install -y -qq "${missing[@]}" >/dev/null
