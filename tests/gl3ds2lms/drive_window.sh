#!/bin/sh
# Drives one gl3ds2lms window on the current X display (started by the test
# under xvfb-run) and reports what happened. Every wait has a deadline.
#
#   drive_window.sh DIR PROGRAM [ARGS...] -- ACTION...
#
# The program runs in DIR with its output in DIR/program.out. Actions:
#   key:NAME      press a key (xdotool key name) in the window
#   wait:FILE     wait until DIR/FILE exists and its size stays put
#   gone:FILE     wait a moment and check that DIR/FILE does not appear
#   resize:W:H    resize the window by hand
#   drag:X1:Y1:X2:Y2  drag with the left button held
#   sleep:S       sleep S seconds
#   exit          wait for the program to end; prints "exit=STATUS"
# Lines printed: "window=ID" once the window is up, "timeout:ACTION" when a
# wait ran out, "killed" when the program had to be stopped at the end.

dir=$1
shift
cd "$dir" || exit 2
program=$1
shift
args=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    args="$args '$1'"
    shift
done
[ "$1" = "--" ] && shift

eval "'$program' $args" >program.out 2>program.err &
pid=$!

# Tenths of a second.
poll() {  # poll LIMIT COMMAND...
    limit=$1
    shift
    n=0
    while [ $n -lt "$limit" ]; do
        if "$@"; then return 0; fi
        sleep 0.1
        n=$((n + 1))
    done
    return 1
}

running() { kill -0 "$pid" 2>/dev/null; }
find_window() {
    running || return 1
    win=$(xdotool search --onlyvisible --name '^gl3ds2lms$' 2>/dev/null | head -n 1)
    [ -n "$win" ]
}
stable() {
    running || return 0  # nothing more will come
    [ -f "$1" ] || return 1
    a=$(wc -c <"$1")
    sleep 0.2
    b=$(wc -c <"$1")
    [ "$a" = "$b" ] && [ "$a" -gt 0 ]
}
ended() { ! running; }

status=""
finish() {
    if [ -z "$status" ]; then
        wait "$pid"
        status=$?
        echo "exit=$status"
    fi
}

# The window, or the program's end (a start-up failure), whichever comes first.
window_or_end() { find_window || ! running; }
if ! poll 200 window_or_end || ! find_window; then
    if running; then
        echo "timeout:window"
    else
        finish
        exit 0
    fi
else
    echo "window=$win"
    sleep 0.3
fi

for action in "$@"; do
    case $action in
        key:*)
            running || continue
            xdotool windowfocus "$win" 2>/dev/null
            xdotool key --delay 30 "${action#key:}"
            sleep 0.1
            ;;
        wait:*)
            poll 300 stable "${action#wait:}" || echo "timeout:$action"
            ;;
        gone:*)
            sleep 0.5
            [ -e "${action#gone:}" ] && echo "present:${action#gone:}"
            ;;
        drag:*)
            running || continue
            set -- $(echo "${action#drag:}" | tr ':' ' ')
            xdotool mousemove --window "$win" "$1" "$2" mousedown 1
            sleep 0.1
            xdotool mousemove --window "$win" "$3" "$4"
            sleep 0.1
            xdotool mouseup 1
            sleep 0.1
            ;;
        resize:*)
            size=${action#resize:}
            xdotool windowsize "$win" "${size%%:*}" "${size#*:}"
            sleep 0.5
            ;;
        sleep:*)
            sleep "${action#sleep:}"
            ;;
        exit)
            if poll 150 ended; then
                finish
            else
                echo "timeout:exit"
            fi
            ;;
    esac
done

if running; then
    kill "$pid" 2>/dev/null
    poll 30 ended || kill -9 "$pid" 2>/dev/null
    echo "killed"
fi
exit 0
