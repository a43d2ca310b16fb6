#!/usr/bin/env bash
# Builds Orvinta with its tests and benchmark in build-test/ and runs the
# tests with ctest. Exits with ctest's status.
#
# On a fresh Debian 12 it first installs the packages it needs (as root, or
# through sudo).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"

# shellcheck source=scripts/debian-packages.sh
. scripts/debian-packages.sh

say() { printf 'test.sh: %s\n' "$*"; }
die() { printf 'test.sh: %s\n' "$*" >&2; exit 1; }

install_packages

# Release code generation, but with assertions kept (no -DNDEBUG).
# ORVINTA_WERROR=ON (as CI sets it) makes every compiler warning an error.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DORVINTA_BUILD_TESTS=ON \
    -DORVINTA_WERROR="${ORVINTA_WERROR:-OFF}"
cmake --build build-test -j2

export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir build-test --output-on-failure || status=$?
exit "$status"
