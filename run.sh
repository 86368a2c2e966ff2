#!/usr/bin/env bash
# Installs what is missing, builds, and starts Trackwise on the default
# catalogue "Music Collection.mdb" in the current directory (made empty when
# there is none). ./run.sh --offscreen runs it briefly without a screen, as a
# smoke check.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"

offscreen=0
[ "${1:-}" = "--offscreen" ] && offscreen=1
if [ $offscreen -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so Trackwise cannot open its window." >&2
  echo "run.sh: start it from a desktop session, or run ./run.sh --offscreen for a smoke check." >&2
  exit 1
fi

if [ ! -e "Music Collection.mdb" ]; then
  "$here/build/src/cli/trackwise-cli" new "Music Collection.mdb"
  echo "run.sh: made the empty catalogue $(pwd)/Music Collection.mdb"
fi

if [ $offscreen -eq 1 ]; then
  seconds="${TRACKWISE_SMOKE_SECONDS:-5}"
  status=0
  QT_QPA_PLATFORM=offscreen timeout "$seconds" "$here/build/src/app/trackwise" || status=$?
  if [ $status -eq 124 ]; then
    echo "run.sh: Trackwise ran offscreen for $seconds s and was stopped: smoke check passed."
    exit 0
  fi
  echo "run.sh: Trackwise ended early with status $status." >&2
  exit 1
fi
exec "$here/build/src/app/trackwise"
