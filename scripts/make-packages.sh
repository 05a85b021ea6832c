#!/usr/bin/env bash
# Makes the release files from a finished build (compiled, data.ztl packed):
#
#   OUT/pluvos_VERSION_ARCH.deb                the Debian package
#   OUT/pluvos-VERSION-linux-MACHINE.tar.gz    the portable archive
#
#   scripts/make-packages.sh [BUILD_DIR [OUT_DIR]]    (default: build, BUILD_DIR/dist)
#
# The package holds what `cmake --install --prefix /usr` puts in place (the
# program stripped), a copyright file, a changelog and md5sums; it depends
# on the runtime libraries that dpkg-shlibdeps finds the program linked
# against. The archive
# holds the program with its data file beside it, the manual page, the
# copyright file and a README for viewers (how to start it, the keys, the
# runtime packages). scripts/package.sh makes the Release build first; the
# test suite packs the build it already has.
#
# The package's Maintainer is PLUVOS_MAINTAINER ("Name <address>") when set,
# else the author of the source tree's current git commit. Dates come from
# SOURCE_DATE_EPOCH when set, else from that commit, so the same commit gives
# the same files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="${2:-$build/dist}"
program="$build/demo/pluvos"

fail() {
  echo "make-packages: $*" >&2
  exit 1
}

[ -x "$program" ] || fail "$program is not built"
[ -f "$build/demo/data.ztl" ] || fail "$build/demo/data.ztl is not packed (scripts/pack.sh $build/demo)"

version_text="$("$program" --version)"   # "pluvos 0.1.0 (commit 41ac3bb1c2d3)"
version_text="${version_text#pluvos }"
version="${version_text%% *}"
[[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]] || fail "unexpected version '$version' from $program --version"
arch="$(dpkg --print-architecture)"
machine="$(uname -m)"

maintainer="${PLUVOS_MAINTAINER:-$(git -C "$root" log -1 --format='%an <%ae>' 2>/dev/null || true)}"
# One line "Name <address>": it goes into the control file as it is.
[[ "$maintainer" != *[[:cntrl:]]* && "$maintainer" =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] ||
  fail "no maintainer: set PLUVOS_MAINTAINER to \"Name <address>\" (got '$maintainer')"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
fi
[[ "$SOURCE_DATE_EPOCH" =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH '$SOURCE_DATE_EPOCH' is not a number"
export SOURCE_DATE_EPOCH

umask 022
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# The installed tree, as the package holds it.
stage="$work/root"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
installed="$stage/usr/games/pluvos"
[ -x "$installed" ] || fail "the install put no program at usr/games/pluvos"
# Stripped as Debian's packaging tools strip a program: symbols, debug
# information and the compiler's notes go.
strip --remove-section=.comment --remove-section=.note "$installed"

doc="$stage/usr/share/doc/pluvos"
install -d "$doc"
install -m 644 "$root/packaging/copyright" "$doc/copyright"
{
  echo "pluvos ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version_text."
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"

# Runtime dependencies: the packages of the shared libraries the program is
# linked against (dpkg-shlibdeps reads a control file of the source).
mkdir -p "$work/shlibs/debian"
printf 'Source: pluvos\n\nPackage: pluvos\nArchitecture: any\n' >"$work/shlibs/debian/control"
depends="$(cd "$work/shlibs" && dpkg-shlibdeps -O "$installed" 2>"$work/shlibs.log")" ||
  { cat "$work/shlibs.log" >&2; fail "dpkg-shlibdeps failed"; }
depends="${depends#shlibs:Depends=}"
[ -n "$depends" ] || fail "dpkg-shlibdeps found no dependencies"
if grep -Eq '(^|, )[^ ,]+-dev( |,|$)' <<<"$depends"; then
  fail "a development package among the dependencies: $depends"
fi
# The package names alone (the first of any alternatives), for the README.
runtime_packages="$(tr ',' '\n' <<<"$depends" | sed -E 's/^ *//; s/[ |(].*//' | sort -u | tr '\n' ' ')"
runtime_packages="${runtime_packages% }"

mkdir -p "$stage/DEBIAN"
installed_size="$(du -sk --apparent-size "$stage/usr" | cut -f1)"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: pluvos
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Suggests: ffmpeg, xvfb
Section: games
Priority: optional
Description: real-time audiovisual demo with robots, a city and music
 Pluvos plays six 3D scenes in step with its own synthesized soundtrack:
 skinned robots that walk and run, a rising city, cube-map shadows and
 screen effects, drawn with OpenGL. A small dialog chooses the video mode;
 the show ends with the music or with Esc.
 .
 Without a display it can render itself offline into a video file under a
 virtual X server (xvfb), encoded by ffmpeg when that is installed.
CONTROL
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$out/pluvos_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null

# The portable archive: everything in one folder, the data file beside the
# program.
name="pluvos-$version"
portable="$work/$name"
mkdir -p "$portable"
install -m 755 "$installed" "$portable/pluvos"
install -m 644 "$stage/usr/share/games/pluvos/data.ztl" "$portable/data.ztl"
gzip -dc "$stage/usr/share/man/man6/pluvos.6.gz" >"$portable/pluvos.6"
install -m 644 "$root/packaging/copyright" "$portable/copyright"
keys="$("$program" --help | sed -n '/^keys/,$p' | tail -n +2)"
[ -n "$keys" ] || fail "$program --help lists no keys"
awk -v version="$version" -v version_text="$version_text" -v packages="$runtime_packages" \
    -v keys="$keys" '
  /^@KEYS@$/ { print keys; next }
  { gsub(/@VERSION_TEXT@/, version_text); gsub(/@VERSION@/, version); gsub(/@PACKAGES@/, packages); print }
' "$root/packaging/README.txt.in" >"$portable/README.txt"
chmod 644 "$portable/README.txt" "$portable/pluvos.6"
tarball="$out/$name-linux-$machine.tar.gz"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -C "$work" -cf - "$name" | gzip -9n >"$tarball"

echo "$deb"
echo "$tarball"
