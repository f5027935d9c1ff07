#!/usr/bin/env bash
# scripts/configure.sh on a small project: a checkout copied or moved with
# its configured build folder is configured afresh, while the folder it was
# configured in (under any spelling of its path) keeps its cache.
#
#   configure_test.sh SOURCE_DIR
set -uo pipefail

configure=$1/scripts/configure.sh
fail() { echo "FAILED: $*"; exit 1; }
D=$(mktemp -d "/tmp/lumra configure test.XXXXXX")
trap 'rm -rf "$D"' EXIT
mkdir "$D/a"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(probe NONE)\n' > "$D/a/CMakeLists.txt"
home() { sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/build/CMakeCache.txt"; }
run() { bash "$configure" "$1" "$1/build" -G Ninja "${@:2}" > "$D/log" 2>&1 ||
  fail "configure.sh $1: $(cat "$D/log")"; }

run "$D/a" -DPROBE_SETTING=kept
# Configured again in place, or through a link to the same folder: the cache
# stays, with what an earlier run set in it.
ln -s a "$D/link"
for tree in "$D/a" "$D/link"; do
  run "$tree"
  ! grep -q afresh "$D/log" || fail "$tree configured afresh: $(cat "$D/log")"
  grep -q '^PROBE_SETTING:UNINITIALIZED=kept' "$D/a/build/CMakeCache.txt" || fail "cache lost"
done

# A copy beside the original, then the copy moved away from a folder that
# no longer exists: both configure, for their own folder.
cp -a "$D/a" "$D/b"
run "$D/b"
grep -q "configured for $D/a; configuring afresh" "$D/log" || fail "no notice: $(cat "$D/log")"
[ "$(home "$D/b")" = "$D/b" ] || fail "the copy's cache names $(home "$D/b")"
[ "$(home "$D/a")" = "$D/a" ] || fail "the original's cache changed"
mv "$D/b" "$D/c"
run "$D/c"
[ "$(home "$D/c")" = "$D/c" ] || fail "the moved copy's cache names $(home "$D/c")"
echo "copied and moved checkouts configure afresh; the original keeps its cache"
