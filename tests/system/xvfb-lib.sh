# Helpers for driving a program's window on a private Xvfb display: run the test on its
# own server, stop the program, find and focus the window, wait (always bounded) for its
# picture to match a reference. Used by the window tests here.
# shellcheck shell=bash

# Every wait gives up at this time (bash SECONDS); the caller sets it for the whole run.
XL_DEADLINE=${XL_DEADLINE:-$((SECONDS + 600))}

xl_fail() {
    echo "${XL_NAME:-xvfb-lib}: $*" >&2
    exit 1
}

xl_past_deadline() { [ "$SECONDS" -ge "$XL_DEADLINE" ]; }

# xl_on_xvfb SCRIPT [ARG...]: unless it runs on one already, the calling script (its
# absolute path and its arguments) runs again on a server of its own, started and stopped
# by scripts/ktdtest/xvfb.py. On it, the pointer is moved out of the way of any window
# the test opens in the middle of the screen.
xl_on_xvfb() {
    if [ -z "${KTDTEST_XVFB:-}" ]; then
        PYTHONPATH=$(dirname "${BASH_SOURCE[0]}")/../../scripts PYTHONDONTWRITEBYTECODE=1 \
            exec python3 -m ktdtest.xvfb run -- "$@"
    fi
    timeout 10 xdotool mousemove 0 0 || xl_fail "xdotool cannot reach $DISPLAY"
}

# xl_stop_pid PID: TERM, then KILL if it has not gone after 5 s.
xl_stop_pid() {
    local pid=$1 i
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for i in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# xl_wait_exit PID SECONDS: waits for the process (a child of this shell) to end and sets
# XL_STATUS to its exit status; returns 1 when it is still running after SECONDS.
XL_STATUS=
xl_wait_exit() {
    local pid=$1 limit=$2 i
    for i in $(seq $((limit * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && return 1
    XL_STATUS=0
    wait "$pid" || XL_STATUS=$?
}

# xl_find_window CLASS PID: prints the id of the window of that class once it is mapped.
xl_find_window() {
    local class=$1 pid=$2 win=
    while ! xl_past_deadline; do
        kill -0 "$pid" 2>/dev/null || return 1
        win=$(timeout 5 xdotool search --onlyvisible --class "$class" 2>/dev/null | head -n1 || true)
        [ -n "$win" ] && break
        sleep 0.05
    done
    [ -n "$win" ] || return 1
    timeout 10 xdotool windowfocus --sync "$win" >/dev/null 2>&1 || return 1
    echo "$win"
}

xl_key() { timeout 20 xdotool key --delay 30 "$@"; }
xl_type() { timeout 20 xdotool type --delay 30 "$1"; }

# xl_capture WIN FILE: the window's picture as raw 8-bit RGB.
xl_capture() {
    timeout 10 import -silent -window "$1" -depth 8 "rgb:$2" 2>/dev/null
}

# xl_reference PNG SCALE OUT: the headless picture enlarged by SCALE (nearest neighbour),
# as raw 8-bit RGB, to compare window captures with.
xl_reference() {
    convert "$1" -alpha off -sample "$(($2 * 100))%" -depth 8 "rgb:$3"
}

# xl_wait_picture WIN RAW SECONDS CAPTURE: polls the window until its picture is RAW byte
# for byte; the last capture stays in CAPTURE. Returns 1 on timeout.
xl_wait_picture() {
    local win=$1 want=$2 limit=$3 cap=$4
    local until=$((SECONDS + limit))
    [ "$until" -gt "$XL_DEADLINE" ] && until=$XL_DEADLINE
    while :; do
        if xl_capture "$win" "$cap" && cmp -s "$cap" "$want"; then
            return 0
        fi
        [ "$SECONDS" -ge "$until" ] && return 1
        sleep 0.05
    done
}
