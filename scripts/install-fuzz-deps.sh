#!/usr/bin/env bash
# Installs, on Debian 12, what `make fuzz` needs besides the build packages:
# clang and its runtime libraries (libFuzzer and the sanitizers).
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" clang libclang-rt-14-dev
