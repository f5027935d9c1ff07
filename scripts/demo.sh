#!/usr/bin/env bash
# Renders the showcase scene with the freshly built ray tracer.
set -uo pipefail
build=${1:-build}
"$build/bin/lumra" -i examples/showcase.lms -o showcase -png
status=$?
if [ -f showcase.png ]; then
  echo "The showcase image is in $(pwd)/showcase.png"
fi
exit $status
