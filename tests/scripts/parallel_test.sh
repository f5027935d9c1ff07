#!/usr/bin/env bash
# scripts/lumra-parallel on this machine (-S :): a still in 3 strips stacked
# and compared byte for byte with a whole run (also a noisy one in the fast
# engine), and two frames; the options the tasks set refused; names with
# blanks, and names that a shell or parallel would read as code. Exits 77 (skipped) when GNU parallel or netpbm is missing.
#
#   parallel_test.sh LUMRA SOURCE_DIR
set -uo pipefail

lumra=$1; source_dir=$2
command -v parallel >/dev/null || { echo "SKIPPED: GNU parallel is not installed"; exit 77; }
command -v pamcat >/dev/null || command -v pnmcat >/dev/null ||
  { echo "SKIPPED: netpbm is not installed"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

D=$(mktemp -d "/tmp/lumra parallel test.XXXXXX")
trap 'rm -rf "$D"' EXIT
cd "$D" || exit 1
export LUMRA=$lumra
cat > "a scene.lms" <<'SCENE'
camera { position <3 -7 3> look_at <0 0 0.8> up <0 0 1> }
settings { background 0.3 0.5 0.8 output_type "ppm" output_name "picture" }
light { position <-4 -5 8> color 1 1 1 attenuation_type "none" }
surface { color 0.9 0.2 0.2 ambient 0.1 diffuse 0.6 specular 0.8 roughness 40 reflection 0.3 }
sphere { center <-1 0.5 1> radius 1 }
surface { color 0.8 0.8 0.7 ambient 0.1 diffuse 0.7 reflection 0.2 }
plane { normal <0 0 1> distance 0 }
SCENE
sed 's/<3 -7 3>/<-3 -7 3>/' "a scene.lms" > "b scene.lms"
for mode in -aan -aaq "-aaa 8"; do
  rm -f "still"*.ppm whole.ppm
  # shellcheck disable=SC2086
  timeout 120 "$source_dir/scripts/lumra-parallel" -S : --out "still" still 3 64 50 "a scene.lms" $mode \
    > run.log 2>&1 || fail "lumra-parallel still $mode: $(tail -n 5 run.log)"
  # shellcheck disable=SC2086
  "$lumra" -i "a scene.lms" -r 64 50 -t 2 -ppm -o whole $mode > /dev/null || fail "whole run"
  cmp whole.ppm "still.ppm" || fail "stacked strips differ from the whole run ($mode)"
done
# The fast engine passed through: soft shadows, a fuzzy mirror and jitter,
# whose strips stack to the whole picture in that engine only.
sed -e 's/color 1 1 1 attenuation_type "none"/& shadow_type "smooth" radius 1.5 samples 4/' \
  -e 's/reflection 0.2/& reflection_type "fuzzy" reflection_radius 0.4 reflection_samples 3/' \
  "a scene.lms" > "soft scene.lms"
rm -f "still"*.ppm whole.ppm
timeout 120 "$source_dir/scripts/lumra-parallel" -S : --out "still" still 3 64 50 "soft scene.lms" \
  -aaq -j -engine fast > run.log 2>&1 || fail "lumra-parallel still -engine fast: $(tail -n 5 run.log)"
"$lumra" -i "soft scene.lms" -r 64 50 -t 1 -ppm -o whole -aaq -j -engine fast > /dev/null ||
  fail "whole run, fast engine"
cmp whole.ppm "still.ppm" || fail "stacked noisy strips differ from the whole run (fast engine)"
timeout 120 "$source_dir/scripts/lumra-parallel" -S : --out "-turn" frames "a scene.lms" "b scene.lms" \
  -- -r 32 24 > run.log 2>&1 || fail "lumra-parallel frames: $(tail -n 5 run.log)"
[ -s ./-turn.frame0000.ppm ] && [ -s ./-turn.frame0001.ppm ] || fail "frames missing: $(ls)"
! cmp -s ./-turn.frame0000.ppm ./-turn.frame0001.ppm || fail "the two frames are the same picture"
echo "strips stack to the whole picture in every mode and, noisy, in the fast engine; frames rendered"

# Options the tasks set themselves would be overridden, or would break the
# stacking, without a word: refused before anything runs.
rm -f ./*.ppm
for refused in "still -png" "still --jpeg" "still -o x" "still -rows 0 9" "still -t 3" "still -r 9 9" \
               "frames -screen" "frames --thread 2"; do
  set -- $refused
  if [ "$1" = still ]; then args=(still 3 64 50 "a scene.lms" "${@:2}"); else args=(frames "a scene.lms" -- "${@:2}"); fi
  "$source_dir/scripts/lumra-parallel" -S : "${args[@]}" > run.log 2>&1
  status=$?
  [ "$status" -eq 2 ] && grep -q -- "$2" run.log || fail "'$refused' not refused ($status): $(cat run.log)"
done
ls ./*.ppm > /dev/null 2>&1 && fail "a refused run rendered: $(ls)"
echo "options that the tasks set are refused"

. "$source_dir/tests/scripts/hostile_names.sh"
mkdir hostile && cd hostile || exit 1
make_hostile_scenes
timeout 120 "$source_dir/scripts/lumra-parallel" -S : --out "$hostile_out" frames \
  "${hostile_scenes[@]}" -- -r 24 18 > ../run.log 2>&1 ||
  fail "lumra-parallel frames with hostile names: $(tail -n 5 ../run.log)"
timeout 120 "$source_dir/scripts/lumra-parallel" -S : --out "$hostile_out" still 3 24 18 \
  "${hostile_scenes[1]}" > ../run.log 2>&1 ||
  fail "lumra-parallel still with hostile names: $(tail -n 5 ../run.log)"
check_hostile_results 24 18
echo "names with {}, {= =}, \$(), backticks, quotes, blanks and a leading - ran no code"
