#!/usr/bin/env bash
# Fails when a library includes a header of a library it does not link: the
# allowed includes are read from the CMake files (scripts/layer-check.py).
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/layer-check.py" "$@"
