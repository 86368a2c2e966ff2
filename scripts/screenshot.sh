#!/usr/bin/env bash
# Takes a screenshot of the real main window on a virtual screen (Xvfb),
# showing the demo catalogue: ./scripts/screenshot.sh [OUTPUT.png]
# With --first-start, pictures a new user's first start instead: no catalogue
# and no settings yet, so the program offers to make one (whole screen).
# Installs Xvfb and ImageMagick when missing; builds first.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
first_start=0
if [ "${1:-}" = "--first-start" ]; then
  first_start=1
  shift
fi
output="$(realpath -m "${1:-trackwise-screenshot.png}")"
"$here/scripts/install-deps.sh"
for tool in Xvfb:xvfb import:imagemagick; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${tool##*:}"
  fi
done
"$here/scripts/build.sh"

work="$(mktemp -d)"
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home/Music"
if [ "$first_start" -eq 0 ]; then
  "$here/build/src/cli/trackwise-cli" new "$work/Music Collection.mdb" >/dev/null
  sqlite3 "$work/Music Collection.mdb" < "$here/tests/fixtures/demo-catalogue.sql"
fi
display=":$(( 90 + RANDOM % 9 ))"
Xvfb "$display" -screen 0 800x600x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
(cd "$work" && HOME="$work/home" DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  XDG_RUNTIME_DIR="$work/run" "$here/build/src/app/trackwise" >/dev/null 2>&1) &
app=$!
sleep 3
crop=(-crop 560x520+0+0)
[ "$first_start" -eq 1 ] && crop=()
DISPLAY="$display" import -window root "${crop[@]}" "$output"
echo "screenshot: $output"
