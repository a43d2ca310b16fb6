#!/usr/bin/env bash
# Builds Orvinta with its tests and benchmark in build-test/ and runs the
# tests with ctest. Exits with ctest's status.
#
# On a fresh Debian 12 it first installs the packages it needs (as root, or
# through sudo).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"

PACKAGES=(
    build-essential cmake
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl1-mesa-dev
    libsqlite3-dev libbenchmark-dev
    fonts-liberation2
)

die() { printf 'test.sh: %s\n' "$*" >&2; exit 1; }

install_packages() {
    local missing=() pkg
    for pkg in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 \
            || die "these Debian packages are missing and installing them needs root: ${missing[*]}"
        sudo=(sudo)
    fi
    printf 'test.sh: installing %s\n' "${missing[*]}"
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

install_packages

# Release code generation, but with assertions kept (no -DNDEBUG).
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DORVINTA_BUILD_TESTS=ON
cmake --build build-test -j2

export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir build-test --output-on-failure || status=$?
exit "$status"
