#!/usr/bin/env bash
# fuzz/check_log.sh on libFuzzer logs as they come: a slow unit is listed
# apart and passes; a crash, a hang and a sanitizer report fail.
#   check_log_test.sh SOURCE_DIR
set -u
check="$1/fuzz/check_log.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
expect() {  # expect STATUS TEXT-IN-OUTPUT LOG-LINES...
    local want=$1 text=$2
    shift 2
    printf '%s\n' "#1024	pulse  cov: 90 ft: 120 corp: 10/2Kb exec/s: 512 rss: 40Mb" "$@" >"$dir/log"
    out=$(bash "$check" reader3ds "$dir/log")
    status=$?
    if [ "$status" != "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
        echo "FAIL: wanted status $want and '$text' for: $*"
        echo "got status $status: $out"
        failures=$((failures + 1))
    fi
}
slow="artifact_prefix='c/artifacts/reader3ds/'; Test unit written to c/artifacts/reader3ds/slow-unit-0a1b2c"
expect 0 "fuzz_reader3ds: #1024" "Done 1024 runs in 30 second(s)"
expect 0 "slow units (not faults):
  c/artifacts/reader3ds/slow-unit-0a1b2c" "Slowest unit: 10 s:" "$slow" "Base64: AAAA" \
    "Done 1024 runs in 30 second(s)"
expect 1 "found a fault" "==77== ERROR: libFuzzer: deadly signal" "SUMMARY: libFuzzer: deadly signal" \
    "artifact_prefix='a/'; Test unit written to a/crash-123"
expect 1 "found a fault" "Slowest unit: 11 s:" "$slow" "==77== ERROR: libFuzzer: timeout after 10 seconds" \
    "artifact_prefix='a/'; Test unit written to a/timeout-456"
expect 1 "AddressSanitizer" "==77==ERROR: AddressSanitizer: stack-overflow on address 0x7ffd" \
    "SUMMARY: AddressSanitizer: stack-overflow"
[ "$failures" = 0 ] && echo "all cases passed"
exit "$failures"
