#!/usr/bin/env bash
# Fails when an include goes against the direction of the layers: nothing
# under platform/ or collection/ includes the program (app/), the tests or
# the tools, and platform/ does not include the collection's schema.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
status=0
check() { # folder, forbidden include prefix
    local hits
    hits=$(git grep -n -E "#include \"($2)" -- "$1" || true)
    if [ -n "$hits" ]; then
        printf 'layer-check: %s must not include %s:\n%s\n' "$1" "$2" "$hits" >&2
        status=1
    fi
}
check platform 'app/|collection/|tests/|tools/|setupnotice/|bench/'
check collection 'app/|tests/|tools/|setupnotice/|bench/|platform/controls/|platform/system/'
check app 'tests/|tools/|setupnotice/|bench/'
check setupnotice 'app/|collection/|platform/controls/|tests/|tools/'
exit "$status"
