#!/usr/bin/env bash
# Installs, on Debian 12, every package that building, running and testing
# the project needs, and only those that are missing. Packages named as
# arguments are installed with them (install-fuzz-deps.sh uses this).
# Recommended packages are not pulled in, so everything used is named here. Tools from Debian's
# essential packages (sh, bash, coreutils' timeout, util-linux's mcookie and
# getopt for xvfb-run) are on every system and not listed.
set -euo pipefail

packages=(
  # Building.
  cmake ninja-build g++ make pkg-config
  libpng-dev libjpeg-dev libtiff-dev zlib1g-dev libassimp-dev libembree-dev
  libsdl2-dev libglut-dev libglu1-mesa-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # Running: SDL2 for lumra's window; OpenGL in software (Mesa's llvmpipe),
  # GLU and freeglut for gl3ds2lms; the X core fonts SDL draws its message
  # boxes with (without them the "Finished...." box cannot be shown).
  libsdl2-2.0-0 libx11-6 libassimp5 libembree3-3
  libgl1 libglx-mesa0 libgl1-mesa-dri libglu1-mesa libglut3.12
  xfonts-base
  # Testing: a virtual X display (xvfb-run needs xauth), xdotool to drive
  # windows, xwininfo (x11-utils) to find them, ps and pgrep (procps) to
  # follow a program's processes, python3 for the reference renderer's
  # comparison.
  xvfb xauth xdotool x11-utils procps
  python3
  # Packaging and the manual pages: man to check the pages, dpkg-shlibdeps
  # for the package's dependencies, lintian to check the package;
  # clang-format for the format check.
  man-db groff-base dpkg-dev file lintian
  clang-format-14
  slurm-wlm munge parallel netpbm
)
packages+=("$@")

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  echo "install-deps.sh: this script needs Debian's apt-get and dpkg-query." >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "install-deps.sh: run as root (or install sudo) to install: ${missing[*]}" >&2
  exit 1
fi
# The package lists may be absent (fresh image) or stale: refresh them first.
"${sudo[@]}" apt-get -o Acquire::Retries=3 update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get -o Acquire::Retries=3 -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"
