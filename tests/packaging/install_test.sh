#!/usr/bin/env bash
# The installation and the Debian package as a user gets them:
#   install_test.sh SOURCE_DIR BUILD_DIR VERSION
# Installs into a scratch root with a prefix (nothing may land outside it),
# runs the installed programs from elsewhere, validates the desktop entry,
# the metainfo, the man pages and the completion, builds the package and
# checks it with lintian; as root it then installs the package on this
# machine, imports with the installed copy and removes it again.
set -euo pipefail
source_dir="$(realpath "$1")"
build_dir="$(realpath "$2")"
version="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "the version is the project's everywhere"
# The programs and the man pages take it from the build; the release
# histories name it in their newest entry.
[ "$(sed -n '1s/^trackwise (\([^)]*\)).*/\1/p' "$source_dir/packaging/debian/changelog")" = "$version" ] ||
  fail "the newest entry of debian/changelog is not $version"
[ "$(grep -m1 -o '<release version="[^"]*"' "$source_dir/packaging/org.trackwise.Trackwise.metainfo.xml")" = \
  "<release version=\"$version\"" ] || fail "the newest release of the metainfo is not $version"

step "validators on the sources"
desktop-file-validate "$source_dir/packaging/trackwise.desktop"
appstreamcli validate --no-net "$source_dir/packaging/org.trackwise.Trackwise.metainfo.xml"

step "cmake --install with DESTDIR and a prefix"
root="$work/root"
prefix=/opt/trackwise-test
DESTDIR="$root" cmake --install "$build_dir" --prefix "$prefix" >/dev/null
outside="$(cd "$root" && find . \( -type f -o -type l \) ! -path "./${prefix#/}/*")"
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
for file in bin/trackwise bin/trackwise-cli libexec/trackwise/trackwise-jet-reader share/applications/trackwise.desktop \
  share/mime/packages/trackwise.xml \
  share/metainfo/org.trackwise.Trackwise.metainfo.xml share/icons/hicolor/scalable/apps/trackwise.svg \
  share/man/man1/trackwise.1 share/man/man1/trackwise-cli.1 share/bash-completion/completions/trackwise-cli \
  share/doc/trackwise/manual.html; do
  [ -f "$root$prefix/$file" ] || fail "missing $file"
done
for size in 16 24 32 48 64 128 256; do
  png="$root$prefix/share/icons/hicolor/${size}x${size}/apps/trackwise.png"
  file "$png" | grep -q "PNG image data, $size x $size" || fail "icon $size: $(file "$png")"
done
desktop-file-validate "$root$prefix/share/applications/trackwise.desktop"

step "the catalogue's MIME type, as a file manager sees it"
# A catalogue named *.mdb is Trackwise's; a Jet file of that name stays
# Access's, and an SQLite file of another name stays SQLite's.
mime="$work/mime-data"
mkdir -p "$mime/mime/packages"
cp "$root$prefix/share/mime/packages/trackwise.xml" "$mime/mime/packages/"
update-mime-database "$mime/mime" >/dev/null 2>&1
"$root$prefix/bin/trackwise-cli" new "$work/Catalogue.mdb" >/dev/null
cp "$work/Catalogue.mdb" "$work/other.sqlite3"
cp "$source_dir/tests/data/jet/small.mdb" "$work/windows.mdb"
content_type() { XDG_DATA_HOME="$mime" XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$1" 2>/dev/null |
  sed -n 's/^ *standard::content-type: //p'; }
[ "$(content_type "$work/Catalogue.mdb")" = application/x-trackwise-catalogue ] || fail "a catalogue: $(content_type "$work/Catalogue.mdb")"
[ "$(content_type "$work/windows.mdb")" = application/vnd.ms-access ] || fail "a Jet file: $(content_type "$work/windows.mdb")"
[ "$(content_type "$work/other.sqlite3")" = application/vnd.sqlite3 ] || fail "an SQLite file: $(content_type "$work/other.sqlite3")"
grep -q "^MimeType=application/x-trackwise-catalogue;" "$root$prefix/share/applications/trackwise.desktop" ||
  fail "the desktop entry does not open catalogues"

step "the installed programs, run from another directory"
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
[ "$("$root$prefix/bin/trackwise-cli" --version)" = "trackwise-cli $version" ] || fail "--version"
# The window program answers --help and --version without a screen.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root$prefix/bin/trackwise" --version)" = \
  "trackwise $version" ] || fail "trackwise --version without a screen"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root$prefix/bin/trackwise" --help | grep -q "^Usage: trackwise" ||
  fail "trackwise --help without a screen"
"$root$prefix/bin/trackwise-cli" --help | grep -q "^Usage: trackwise-cli COMMAND" || fail "--help"
set +e
"$root$prefix/bin/trackwise-cli" tree --no-such-option >/dev/null 2>"$work/usage.txt"
status=$?
set -e
[ $status -eq 2 ] && grep -q "Usage: trackwise-cli tree" "$work/usage.txt" || fail "a wrong option: status $status"
# A Jet catalogue is read by the installed helper, found beside the program.
TRACKWISE_JET_READER= "$root$prefix/bin/trackwise-cli" convert "$source_dir/tests/data/jet/small.mdb" "$work/converted.mdb" \
  --map 'D:\MP3\=/srv/music' | grep -q "tracks: 40" || fail "convert with the installed Jet reader"
# The window program starts (offscreen) without the source tree and keeps
# running until it is stopped.
"$root$prefix/bin/trackwise-cli" new "Music Collection.mdb" >/dev/null
set +e
HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache" \
  XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen timeout 3 "$root$prefix/bin/trackwise" >/dev/null 2>&1
status=$?
set -e
[ $status -eq 124 ] || fail "the installed trackwise ended with status $status"

step "man pages and completion"
for page in trackwise trackwise-cli; do
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$root$prefix/share/man/man1/$page.1" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
# shellcheck disable=SC1090
completion="$(bash -c "source '$root$prefix/share/bash-completion/completions/trackwise-cli'; complete -p trackwise-cli")"
echo "$completion" | grep -q "_trackwise_cli" || fail "completion: $completion"

step "the Debian package"
deb="$(TRACKWISE_BUILD_DIR="$build_dir" "$source_dir/scripts/package.sh" "$work/dist" 2>/dev/null)"
[ -f "$deb" ] || fail "no package built"
dpkg-deb -f "$deb" Depends | grep -q "libqt6widgets6" || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
lintian --fail-on error,warning "$deb" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian reports errors or warnings"
# Every file's mode: the programs (bin/ and the helper in libexec/) can be
# run, everything else is read-only data; directories are 755.
while read -r mode _owner _size _date _time path _rest; do
  case "$mode:$path" in
    d*) expected=drwxr-xr-x ;;
    *:./usr/bin/* | *:./usr/libexec/trackwise/*) expected=-rwxr-xr-x ;;
    *) expected=-rw-r--r-- ;;
  esac
  [ "$mode" = "$expected" ] || fail "mode of $path in the package: $mode, not $expected"
done < <(dpkg-deb -c "$deb")
# No path of the build is compiled into a shipped program (they find the
# helper relative to themselves).
extracted="$work/extracted"
dpkg-deb -x "$deb" "$extracted"
for program in usr/bin/trackwise usr/bin/trackwise-cli usr/libexec/trackwise/trackwise-jet-reader; do
  if grep -q -F "$build_dir" "$extracted/$program"; then fail "$program holds the build path $build_dir"; fi
done

if [ "$(id -u)" -ne 0 ]; then
  echo "install test: installing the package on this machine needs root: skipped"
  exit 0
fi
if dpkg-query -W -f='${Status}' trackwise 2>/dev/null | grep -q "install ok installed"; then
  echo "install test: a trackwise package is installed on this machine already: left alone, not reinstalled"
  exit 0
fi

step "dpkg -i, the installed copy at work, dpkg -r"
DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" >/dev/null
files="$(dpkg -L trackwise)"
removed=0
remove() { [ $removed -eq 1 ] || { dpkg -r trackwise >/dev/null; removed=1; }; }
trap 'remove; rm -rf "$work"' EXIT
[ "$(/usr/bin/trackwise-cli --version)" = "trackwise-cli $version" ] || fail "installed --version"
mkdir -p "$work/music/Rock/Band/Live"
cp "$source_dir/tests/data/mp3/cbr_notag.mp3" "$work/music/Rock/Band/Live/one.mp3"
/usr/bin/trackwise-cli new "$work/c.mdb" >/dev/null
/usr/bin/trackwise-cli import "$work/c.mdb" "$work/music" --structure 1 >/dev/null 2>&1 || fail "installed import"
[ "$(/usr/bin/trackwise-cli tree "$work/c.mdb")" = "$(printf 'C 1 Rock\n  A 1 Band\n    AL 1 Live')" ] || fail "tree"
# The installed copy converts with the installed helper alone: the build
# tree (and the source tree with it) is hidden behind an empty directory.
cp "$source_dir/tests/data/jet/small.mdb" "$work/small.mdb"
hidden=(env -u TRACKWISE_JET_READER)
if unshare --mount true 2>/dev/null; then
  hidden=(unshare --mount sh -c 'mount -t tmpfs none "$0" && mount -t tmpfs none "$1" && shift && exec env -u TRACKWISE_JET_READER "$@"'
    "$build_dir" "$source_dir")
else
  echo "install test: cannot hide the build tree here (no mount namespace); converting with it in place"
fi
"${hidden[@]}" /usr/bin/trackwise-cli convert "$work/small.mdb" "$work/converted-installed.mdb" |
  grep -q "tracks: 40" || fail "installed convert, the build tree out of reach"
man -w trackwise-cli >/dev/null || fail "man trackwise-cli is not found"
remove
while IFS= read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then fail "left after removal: $path"; fi
done <<<"$files"
if dpkg-query -W -f='${Status}' trackwise 2>/dev/null | grep -q "install ok installed"; then
  fail "still installed after dpkg -r"
fi
echo "install test: passed"
