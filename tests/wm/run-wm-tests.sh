#!/usr/bin/env bash
# Runs the window-manager tests ($1) on a private Xvfb display with openbox.
set -euo pipefail
program="$1"
scratch=$(mktemp -d)
xvfb= wm=
trap 'kill $wm $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
# Xvfb picks a free display itself and writes its number once it listens:
# no other server started at the same moment can take it in between.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 600); do [ -s "$scratch/display" ] && break; kill -0 $xvfb 2>/dev/null || break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start:" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$scratch/display")" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
openbox >"$scratch/openbox.log" 2>&1 &
wm=$!
# The window manager is up when it has claimed the screen (slow on a busy
# machine: every test runs at once).
wm_up() { [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true)" == *"window id"* ]]; }
for _ in $(seq 600); do wm_up && break; kill -0 $wm 2>/dev/null || break; sleep 0.1; done
wm_up || { echo "openbox did not start on $DISPLAY:" >&2; cat "$scratch/openbox.log" >&2; exit 1; }
"$program"
