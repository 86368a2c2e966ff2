#!/usr/bin/env bash
# Builds the Debian package of Trackwise from the build directory (first
# building there what the package holds, and nothing else: no tests, no
# bench): ./scripts/package.sh [OUTPUT_DIR]   (default: dist/)
# The build's progress goes to standard error; the package's path is the one
# line on standard output. Its dependencies come from dpkg-shlibdeps on the
# installed programs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
output="$(realpath -m "${1:-$here/dist}")"
build="${TRACKWISE_BUILD_DIR:-$here/build}"
if [ "$build" = "$here/build" ]; then
  echo "package: building the programs, the Jet reader and the icons in $build" >&2
  "$here/scripts/build.sh" trackwise trackwise-cli trackwise-jet-reader trackwise-icons >&2
fi

version="$(sed -n 's/^project(Trackwise VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
arch="$(dpkg --print-architecture)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The layout dpkg-shlibdeps expects: the package's files in debian/trackwise.
stage="$work/src/debian/trackwise"

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/trackwise" \
  "$stage/usr/bin/trackwise-cli" "$stage/usr/libexec/trackwise/trackwise-jet-reader"
gzip -9n "$stage"/usr/share/man/man1/*.1
doc="$stage/usr/share/doc/trackwise"
install -m 644 "$here/packaging/debian/copyright" "$doc/copyright"
gzip -9nc "$here/packaging/debian/changelog" >"$doc/changelog.gz"
# Programs (the two in bin/ and the helper in libexec/) keep their execute
# bit; every other file is read-only data.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -perm /111 -exec chmod 755 {} +
find "$stage" -type f ! -perm /111 -exec chmod 644 {} +

# dpkg-shlibdeps reads debian/control of the directory it runs in.
printf 'Source: trackwise\n\nPackage: trackwise\nArchitecture: any\n' >"$work/src/debian/control"
depends="$(cd "$work/src" && dpkg-shlibdeps -O debian/trackwise/usr/bin/trackwise debian/trackwise/usr/bin/trackwise-cli \
  debian/trackwise/usr/libexec/trackwise/trackwise-jet-reader \
  | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# Qt loads its platform plugins (xcb, wayland, offscreen) at run time, where
# dpkg-shlibdeps cannot see them.
depends="$depends, qt6-qpa-plugins"

mkdir -p "$stage/DEBIAN"
size="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  "$here/packaging/debian/control.in" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p "$output"
dpkg-deb --build --root-owner-group "$stage" "$output/trackwise_${version}_${arch}.deb" >/dev/null
echo "$output/trackwise_${version}_${arch}.deb"
