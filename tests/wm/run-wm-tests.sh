#!/usr/bin/env bash
# Runs the window-manager tests ($1) on a private Xvfb display with openbox.
set -euo pipefail
program="$1"
for display in $(seq 90 120); do
  [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
wm=
for _ in $(seq 200); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
openbox >/dev/null 2>&1 &
wm=$!
# The window manager is up when it has claimed the screen (slow on a busy
# machine: every test runs at once).
wm_up() { [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true)" == *"window id"* ]]; }
for _ in $(seq 200); do wm_up && break; sleep 0.1; done
wm_up || { echo "openbox did not start" >&2; exit 1; }
"$program"
