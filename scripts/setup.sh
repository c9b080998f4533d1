#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: only missing
# packages are installed, and the package lists are refreshed at most once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libasound2-dev libepoxy-dev libgl1-mesa-dri libegl-dev mesa-utils
  libfreetype-dev libfontconfig-dev fonts-liberation2
  libstb-dev libfmt-dev libcli11-dev libdeflate-dev
  libtinygltf-dev nlohmann-json3-dev libtinyobjloader-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libaubio-dev libdraco-dev
  xvfb xauth time xdotool libx11-dev libxfixes-dev 7zip
  parallel python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
