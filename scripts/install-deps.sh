#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Trackwise
# needs, and nothing that is already there. Uses sudo only when not root.
#   scripts/install-deps.sh               everything (./test.sh, ./run.sh)
#   scripts/install-deps.sh --build-only  what building the programs and the
#                                         package needs: no players, no test tools
set -euo pipefail

build=(
  g++ cmake ninja-build pkg-config   # compiler and build
  qt6-base-dev                       # Widgets, Network, DBus
  libsqlite3-dev                     # catalogue engine
  libicu-dev                         # comparing and ordering names
  liburing-dev                       # batched file reads of an import
  libtag1-dev                        # ID3v2 and APE tags, VBR headers (extended reading)
  mdbtools-dev                       # reading catalogues of the Windows version (Jet)
  libgtest-dev                       # tests (configured with the build)
  dpkg-dev file                      # the Debian package (dpkg-shlibdeps)
)
testing=(
  mdbtools                           # mdb-export for the benchmark
  sqlite3                            # inspecting catalogues by hand
  mpv mpv-mpris dbus                 # the player of the end-to-end test, on a private session bus
  audacious audacious-plugins vlc-bin vlc-plugin-base  # the other players of the end-to-end test
  xvfb openbox x11-utils             # the playlist window under a real window manager
  man-db                             # the package's checks
  desktop-file-utils appstream lintian  # validators of the desktop entry, the metainfo, the package
  shared-mime-info libglib2.0-bin    # the catalogue's MIME type, checked as a file manager sees it
)
packages=("${build[@]}")
case "${1:-}" in
  --build-only) ;;
  "") packages+=("${testing[@]}") ;;
  *) echo "usage: scripts/install-deps.sh [--build-only]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
