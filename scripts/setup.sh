#!/bin/bash
# Installs the Debian packages the build and the tests need; quiet when all is there.
set -e
packages=(
  cmake make dpkg-dev nasm clang googletest
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix
  wine wine64 xvfb xauth x11-utils fonts-dejavu-core fonts-wqy-microhei
  g++ libfreetype-dev
  pulseaudio pulseaudio-utils
  libclang-rt-14-dev libpng-dev libjpeg-dev zlib1g-dev libvorbis-dev libgtest-dev
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "kalde: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq "${missing[@]}" >/dev/null
