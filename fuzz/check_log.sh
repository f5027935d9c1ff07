#!/usr/bin/env bash
# Reads the log of one fuzz target's run: prints its last coverage line, then
# any fault (sanitizer report, crash, hang, out-of-memory or leak input) and
# exits 1 when there is one. A slow unit (an input slower than libFuzzer's
# -report_slow_units, common on a busy machine) is listed apart and is no
# fault: -timeout is what makes an input a hang.
#
#   check_log.sh TARGET LOG
set -uo pipefail
target=$1
log=$2
echo "fuzz_$target: $(grep -E '^#[0-9]+.*cov:' "$log" | tail -1)"
slow=$(grep -E 'Test unit written to .*slow-unit-' "$log" | sed 's/.*Test unit written to //')
if [ -n "$slow" ]; then
    echo "fuzz_$target: slow units (not faults):"
    printf '  %s\n' $slow
fi
faults=$(grep -E '^==[0-9]+== ?ERROR|Test unit written|SUMMARY: |crash-|timeout-|oom-|leak-' "$log" |
    grep -v 'slow-unit-')
if [ -n "$faults" ]; then
    echo "fuzz_$target found a fault:"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | grep -v 'slow-unit-'
    exit 1
fi
exit 0
