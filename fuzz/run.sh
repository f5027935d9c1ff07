#!/usr/bin/env bash
# Runs every fuzz target (or those named in FUZZ_TARGETS) for FUZZ_SECONDS
# seconds each, one after the other, at low priority. New coverage goes to
# the corpus folder FUZZ_CORPUS/<target> (kept between runs, not committed);
# crashing inputs go to FUZZ_CORPUS/artifacts/<target>/. The seeds are made
# afresh for every run from examples/, the 3DS test models (tests/data and the
# optional LUMRA_TESTDATA_DIR) and fuzz_seeds.
# FUZZ_PARALLEL=1 runs the targets at the same time instead; FUZZ_KEEP_GOING=1
# goes on after a fault (libFuzzer's fork mode), for long unattended runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-300}
corpus=${FUZZ_CORPUS:-$build/corpus}
targets=${FUZZ_TARGETS:-scene_file scene_render settings3ds reader3ds tga_texture command_lines model_scene}

bash scripts/install-fuzz-deps.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMRA_FUZZ=ON \
    -DLUMRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_seeds $(printf 'fuzz_%s ' $targets)

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{scene_file,scene_render,settings3ds,reader3ds,tga_texture,command_lines,model_scene}
cp examples/*.lms examples/*.inc "$seeds/scene_file/"
cp examples/*.lms "$seeds/scene_render/"
cp tests/data/3ds/*.3[dD][sS] "$seeds/reader3ds/"
# The optional test data adds the models the repository may not hold.
optional=${LUMRA_TESTDATA_DIR-../shared/testdata}/3ds
if [ -d "$optional" ]; then
    cp -n "$optional"/*.3[dD][sS] "$seeds/reader3ds/"
else
    echo "$optional is absent: the 3DS seeds are those of tests/data/3ds and the synthetic ones"
fi
"$build/bin/fuzz_seeds" "$seeds"

pids=()
names=()
keep_going=()
[ "${FUZZ_KEEP_GOING:-0}" = 1 ] && keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
for target in $targets; do
    mkdir -p "$corpus/$target" "$corpus/artifacts/$target"
    extra=()
    case $target in
        scene_file | settings3ds | scene_render) extra=(-dict=fuzz/dict/scene.dict) ;;
        command_lines) extra=(-dict=fuzz/dict/command_lines.dict) ;;
        # Large seeds are cut: the chunk handlers are met within 64 KB.
        reader3ds) extra=(-max_len=65536 -dict=fuzz/dict/reader3ds.dict) ;;
    esac
    log="$corpus/$target.log"
    echo "== fuzz_$target for ${seconds}s (log: $log)"
    # -timeout: an input that takes longer is a hang; -rss_limit_mb: one
    # that needs more memory is a fault too. A single allocation larger than
    # memory (a polygon announcing two billion vertices) fails as it does
    # outside the fuzzer, so that the program's own out-of-memory report is
    # what runs, not a fault of the fuzzer's.
    ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" nice -n "${FUZZ_NICE:-19}" "$build/bin/fuzz_$target" "${extra[@]}" "${keep_going[@]}" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1048576 -print_final_stats=1 \
        -artifact_prefix="$corpus/artifacts/$target/" "$corpus/$target" "$seeds/$target" \
        >"$log" 2>&1 &
    pids+=($!)
    names+=("$target")
    [ "${FUZZ_PARALLEL:-0}" = 1 ] || wait "${pids[-1]}" || true
done

failed=0
for i in "${!pids[@]}"; do
    target=${names[$i]}
    log="$corpus/$target.log"
    wait "${pids[$i]}" 2>/dev/null || true
    bash fuzz/check_log.sh "$target" "$log" || failed=1
done
exit $failed
