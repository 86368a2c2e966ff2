#!/usr/bin/env bash
# Configures (once) and builds into build/: everything, or only the targets
# named (scripts/build.sh trackwise trackwise-cli).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACKWISE_WERROR=ON >/dev/null
if [ $# -gt 0 ]; then
  cmake --build build --target "$@"
else
  cmake --build build
fi
