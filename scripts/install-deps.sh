#!/usr/bin/env bash
# Installs, on Debian 12, every package that building, running and testing
# the project needs, and only those that are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri
  libsdl2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils
  python3
  clang-format-14
  slurm-wlm munge parallel netpbm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
