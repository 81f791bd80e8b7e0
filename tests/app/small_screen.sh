#!/usr/bin/env bash
# Runs the small-screen window tests on a private X server:
#   small_screen.sh TEST_BINARY WIDTHxHEIGHT SCALE_FACTOR
# Exit 77 (skip) when Xvfb is missing.
set -euo pipefail
binary=$1 screen=$2 scale=$3

command -v Xvfb >/dev/null || { echo "skip: Xvfb not installed"; exit 77; }

work=$(mktemp -d)
xvfb_pid=
source "$(dirname "$0")/../support/xvfb.sh"
cleanup() {
    end_process "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$screen" || exit 1
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$binary"
