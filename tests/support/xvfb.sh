# Shell helpers for the tests that start a real program on a private X
# server; sourced, not run. The caller sets $work (a temporary folder) and
# calls end_process for what it started, Xvfb last.

# Ends a process: TERM, and KILL if it is still there after five seconds.
end_process() {
    local pid=$1 tries=50
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    while kill -0 "$pid" 2>/dev/null && [ $tries -gt 0 ]; do
        sleep 0.1
        tries=$((tries - 1))
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# Starts Xvfb with a screen of $1 (WIDTHxHEIGHT, 1024x768 if not given),
# sets xvfb_pid and exports DISPLAY.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 10 test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; return 1; }
    export DISPLAY=:$(cat "$work/display")
}

# The line of the main window in the X tree ("PAR SET" is its caption).
window_line() { xwininfo -root -tree 2>/dev/null | grep '"PAR SET' | head -n 1; }
window_shown() { [ -n "$(window_line)" ]; }
