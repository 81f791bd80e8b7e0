#!/usr/bin/env bash
# Starts the real window in demo mode on a private X server, lets it open the
# simulated terminal's port, waits until the terminal's text has changed the
# screen and saves a screenshot. Then SIGTERM, as at the end of a session:
# the window closes as if the operator closed it, and its trace ends.
#   smoke_demo.sh MARVANE_BINARY USRFILES_DIR SCREENSHOT_PNG
# Exit 77 (skip) when Xvfb or the X tools are missing.
set -euo pipefail
binary=$1 usrfiles=$2 shot=$3

for tool in Xvfb xwininfo import convert; do
    command -v "$tool" >/dev/null || { echo "skip: $tool not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid= app_pid=
source "$(dirname "$0")/../support/xvfb.sh"
cleanup() {
    end_process "$app_pid"
    end_process "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb || exit 1

cp -r "$usrfiles" "$work/UsrFiles"
(cd "$work" && exec env QT_QPA_PLATFORM=xcb "$binary" --demo --open --trace "$work/demo.trace") >"$work/app.log" 2>&1 &
app_pid=$!

wait_for 20 window_shown || { echo "the window did not appear"; cat "$work/app.log"; exit 1; }
# "WIDTHxHEIGHT+X+Y" of the window on the root.
read -r w h x y < <(window_line | grep -oE '[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+' | head -n 1 | tr 'x+' '  ')

# The first lines of the output box: white until the terminal's text is shown.
box_strip="$((w * 80 / 100))x$((h * 6 / 100))+$((x + w * 5 / 100))+$((y + h * 535 / 1000))"
text_shown() {
    import -window root "$work/now.png"
    local mean
    mean=$(convert "$work/now.png" -crop "$box_strip" +repage -colorspace Gray -format '%[fx:mean]' info:)
    awk -v m="$mean" 'BEGIN { exit !(m < 0.995) }'
}
# The simulated terminal prints a status line every second.
wait_for 20 text_shown || { echo "no terminal text reached the output box"; cat "$work/app.log"; exit 1; }
kill -0 "$app_pid"

cp "$work/now.png" "$shot"
test -s "$shot"
identify "$shot"
echo "screenshot: $shot"

kill -TERM "$app_pid"
gone() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 10 gone || { echo "the window did not close on SIGTERM"; exit 1; }
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || { echo "the window ended with $status on SIGTERM"; cat "$work/app.log"; exit 1; }
tail -n 2 "$work/demo.trace" | head -n 1 | grep -q ' # close$' &&
    tail -n 1 "$work/demo.trace" | grep -q ' # end$' ||
    { echo "the trace does not end with the line's close and its end record:"; tail -n 5 "$work/demo.trace"; exit 1; }
echo "closed on SIGTERM; the trace ends: $(tail -n 1 "$work/demo.trace")"
