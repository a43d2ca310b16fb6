#!/usr/bin/env bash
# The layer check on a scratch copy of the sources: it passes on the tree as
# it is, and fails on each include that goes where the library's links do
# not: the database layer reaching the controls, the table definition
# reaching the transfers, the picture library reaching the report.
set -euo pipefail
source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$source_root" && find . -name 'build*' -prune -o -name .git -prune -o \
    \( -name CMakeLists.txt -o -name '*.cpp' -o -name '*.h' \) -exec cp --parents -t "$scratch" {} +)

python3 "$source_root/scripts/layer-check.py" "$scratch" || { echo "the tree itself fails" >&2; exit 1; }

fails_on() { # file, include
    cp "$scratch/$1" "$scratch/$1.orig"
    printf '#include "%s"\n' "$2" >> "$scratch/$1"
    if python3 "$source_root/scripts/layer-check.py" "$scratch" 2> "$scratch/out"; then
        echo "passed although $1 includes $2" >&2
        exit 1
    fi
    grep -q "$1" "$scratch/out" || { echo "the failure does not name $1:" >&2; cat "$scratch/out" >&2; exit 1; }
    mv "$scratch/$1.orig" "$scratch/$1"
}
fails_on platform/db/sqlite.cpp platform/controls/dbedit.h
fails_on collection/schema.cpp collection/transfer/importer.h
fails_on platform/picture/storedpicture.cpp platform/report/printing.h
fails_on platform/base/error.h platform/db/sqlite.h
fails_on collection/transfer/exporter.cpp app/Unit1.h
python3 "$source_root/scripts/layer-check.py" "$scratch"
echo "layer check: passes on the tree, fails on every wrong include tried"
