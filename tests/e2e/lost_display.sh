#!/usr/bin/env bash
# Runs `lumra -i SCENE -screen` in DIR on an X server of its own, then takes
# the display or lumra away, and reports what became of lumra's processes.
#
#   lost_display.sh LUMRA DIR SCENE server   kill the X server once the
#                                            long-render watch has printed
#   lost_display.sh LUMRA DIR SCENE lumra    stop lumra (SIGTERM) while the
#                                            "Finished...." box is up
#
# Prints "status=N" (lumra's exit status) and "left=PIDS" (lumra's processes
# still alive a moment later; empty when none). Output: DIR/out, DIR/err.
# Every wait has a deadline; everything started is stopped by its pid.
lumra=$1 dir=$2 scene=$3 mode=$4
cd "$dir" || exit 2

poll() {  # poll TENTHS COMMAND...: until COMMAND succeeds or time runs out
    local n=0
    while [ $n -lt "$1" ]; do
        "${@:2}" && return 0
        sleep 0.1
        n=$((n + 1))
    done
    return 1
}
alive() {  # a zombie has ended
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state#Z}" = "$state" ]
}

rm -f display out err
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>display >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; [ -n "${pid:-}" ] && kill -9 $pid $children 2>/dev/null' EXIT
poll 100 test -s display || { echo "no X server"; exit 2; }
DISPLAY=:$(cat display) "$lumra" -i "$scene" -screen >out 2>err &
pid=$!
children=""

case $mode in
    server)
        poll 300 grep -q "Still rendering after 2 s" out || echo "timeout:watch"
        kill $server
        ;;
    lumra)
        # The box's process is lumra's only child.
        poll 300 eval 'children=$(pgrep -P $pid); [ -n "$children" ]' || echo "timeout:box"
        sleep 0.5
        kill -TERM $pid
        ;;
esac
poll 200 eval '! alive $pid' || { echo "timeout:lumra"; kill -9 $pid; }
wait $pid
echo "status=$?"
sleep 0.5
left=""
for p in $children; do alive "$p" && left="$left $p"; done
echo "left=$left"
