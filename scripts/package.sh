#!/usr/bin/env bash
# Makes the release: a Release build in build-release/ (Debian's hardening
# build flags, no tests or benchmarks), its data file, then the Debian
# package and the portable archive in build/dist/ (scripts/make-packages.sh),
# checked with lintian (an error fails the script; warnings are shown) and
# desktop-file-validate.
#   PLUVOS_RELEASE_DIR  the Release build folder (default build-release)
#   PLUVOS_DIST_DIR     where the files go (default build/dist)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
release="${PLUVOS_RELEASE_DIR:-$root/build-release}"
dist="${PLUVOS_DIST_DIR:-$root/build/dist}"

"$root/scripts/install-deps.sh"

# Debian's flags for a package build: optimisation and debug info (stripped
# at install), stack protector, fortified functions, read-only relocations
# and immediate binding. Paths are taken from the source folder.
cd "$root"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPLUVOS_BUILD_TESTS=OFF -DPLUVOS_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  >/dev/null
# Only what the release holds: the program, its data and the installed files.
cmake --build "$release" -j "$(nproc)" --target pluvos demo_data packaging_files
"$root/scripts/pack.sh" "$release/demo"

mkdir -p "$dist"
mapfile -t made < <("$root/scripts/make-packages.sh" "$release" "$dist")
deb="${made[0]}"
tarball="${made[1]}"

echo "== lintian $(basename "$deb")"
lintian --fail-on error --display-info "$deb"
echo "== desktop-file-validate"
check="$(mktemp -d)"
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$deb" "$check"
desktop-file-validate "$check/usr/share/applications/pluvos.desktop"
echo "== made"
ls -l "$deb" "$tarball"
