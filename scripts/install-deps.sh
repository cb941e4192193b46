#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the game need.
# Checks with dpkg first and runs apt-get only when something is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache lld
  libsdl2-dev libepoxy-dev libopenal-dev libvorbis-dev libogg-dev libjpeg-dev libpng-dev zlib1g-dev
  libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libode-dev libfreetype-dev libsquish-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl1-mesa-dri libegl1 clang libclang-rt-14-dev libtsan2 fonts-dejavu-core
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
