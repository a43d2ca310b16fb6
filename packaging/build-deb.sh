#!/usr/bin/env bash
# Builds Orvinta's Debian package, orvinta_<version>_amd64.deb, and prints
# where it is.
#
#   packaging/build-deb.sh              builds in build-deb/ (Release, without
#                                       tests and benchmark)
#   packaging/build-deb.sh BUILD_DIR    packages from a build folder already
#                                       configured (CI uses build-test/), after
#                                       building the three programs in it
#
# On a fresh Debian 12 it first installs the packages it needs (as root, or
# through sudo). The package is made by CPack from cmake/Packaging.cmake.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

say() { printf 'build-deb.sh: %s\n' "$*"; }
die() { printf 'build-deb.sh: %s\n' "$*" >&2; exit 1; }

# shellcheck source=scripts/debian-packages.sh
. scripts/debian-packages.sh
install_packages

BUILD=${1:-build-deb}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    say "configuring $BUILD/"
    # Debian's hardening flags (stack protector, fortified functions, read-only
    # relocations bound at start), as a package built by dpkg would have them.
    # Without -g: the package's programs are stripped anyway.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DORVINTA_BUILD_TESTS=OFF -DORVINTA_BUILD_BENCH=OFF \
        -DORVINTA_WERROR="${ORVINTA_WERROR:-OFF}" \
        -DCMAKE_CXX_FLAGS="${cxxflags//-g /}" \
        -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
else
    # Picks up a change of the CMake files (a new version, the package's rules).
    cmake "$BUILD" >/dev/null
fi
say "building orvinta, orvinta-mkdata and setupnotice in $BUILD/"
cmake --build "$BUILD" -j "$(nproc)" --target orvinta orvinta-mkdata setupnotice

rm -f "$BUILD"/orvinta_*.deb
(cd "$BUILD" && cpack --config CPackConfig.cmake >/dev/null) || die "cpack failed (see $BUILD/_CPack_Packages)"
deb=$(find "$BUILD" -maxdepth 1 -name 'orvinta_*.deb' -print -quit)
[ -n "$deb" ] || die "cpack made no orvinta_*.deb in $BUILD/"
say "made $deb"
