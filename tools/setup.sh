#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: installs only what is missing. clang and its runtimes
# (libclang-rt-14-dev, which holds the i386 libFuzzer and sanitizer
# libraries too) build the fuzz targets.
set -euo pipefail

PKGS=(
  cmake make g++ g++-multilib pkg-config
  libjpeg62-turbo-dev:i386 zlib1g-dev:i386
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386
  liblcms2-dev:i386 libtiff-dev:i386 libpng-dev:i386
  libjpeg-turbo-progs libtiff-tools libimage-exiftool-perl exiv2 netpbm imagemagick
  icc-profiles-free colord-data
  clang libclang-rt-14-dev
)

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
