#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The last lines are
# ctest's summary.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh

# Widget tests run on Qt's offscreen platform with a private runtime directory.
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/trackwise-runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
cd build
ctest --output-on-failure --timeout 300 -j "$(nproc)"
