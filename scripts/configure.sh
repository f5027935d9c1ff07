#!/usr/bin/env bash
# Configures the build folder BUILD for the source tree SOURCE, passing the
# other arguments to cmake. A cache written for another folder (a checkout
# copied or moved with its build folder) would stop CMake at "CMakeCache.txt
# directory ... is different": such a cache is dropped and the folder
# configured afresh.
#
#   configure.sh SOURCE BUILD [CMAKE_OPTION...]
set -euo pipefail
source=$1; build=$2; shift 2
cache=$build/CMakeCache.txt
fresh=()
if [ -f "$cache" ]; then
  cached() { sed -n "s/^$1:INTERNAL=//p" "$cache"; }
  # The same tests as CMake's own: the same files, whatever the spelling.
  if ! [ "$(cached CMAKE_CACHEFILE_DIR)/CMakeCache.txt" -ef "$cache" ] ||
    ! [ "$(cached CMAKE_HOME_DIRECTORY)/CMakeLists.txt" -ef "$source/CMakeLists.txt" ]; then
    echo "configure.sh: $build was configured for $(cached CMAKE_HOME_DIRECTORY); configuring afresh"
    fresh=(--fresh)
  fi
fi
exec cmake -S "$source" -B "$build" "${fresh[@]}" "$@"
