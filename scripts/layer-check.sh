#!/usr/bin/env bash
# Fails when a target links above its rank or round a circle, or a file
# includes a header of a target that its own target neither is nor links
# (scripts/layer-check.py, ranks in cmake/Layers.cmake). The check reads
# CMake's description of the targets, so it configures the tree first: the
# packages CMake needs are installed where they are missing.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
say() { printf 'layer-check.sh: %s\n' "$*"; }
die() { printf 'layer-check.sh: %s\n' "$*" >&2; exit 1; }
# shellcheck source=scripts/debian-packages.sh
. "$here/debian-packages.sh"
install_packages
exec python3 "$here/layer-check.py" "$@"
