#!/usr/bin/env bash
# The layer check on a scratch copy of the tree: it passes on the tree as it
# is, and fails on each wrong include or link below, each planted alone in
# the copy and taken out again before the next. The tree itself is only read.
set -euo pipefail
source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
check=$source_root/scripts/layer-check.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scratch=$work/src
pristine=$work/pristine
mkdir "$scratch"
# The working tree as it is, files not yet committed too, without .git and
# without build folders (the folders that hold a CMakeCache.txt).
tar -C "$source_root" --exclude=./.git --exclude-tag-all=CMakeCache.txt -cf - . | tar -C "$scratch" -xf -
cp -a "$scratch" "$pristine"

python3 "$check" --build "$work/build" "$scratch" || { echo "the tree itself fails" >&2; exit 1; }
model=$work/build/orv-layers.json

has_target() { grep -q "\"name\": \"$1\"" "$model"; }

failed=0
tried=0
# wrong WHAT EXPECTED FILE LINE [FILE LINE]...: appends each LINE to its FILE
# (made if missing), runs the check, and wants it to fail with a message that
# holds EXPECTED. A changed CMake file has the copy configured again.
wrong() {
    local what=$1 expected=$2
    shift 2
    local touched=() cmake=0 status=0
    while (($#)); do
        touched+=("$1")
        [[ $1 == *CMakeLists.txt || $1 == *.cmake ]] && cmake=1
        mkdir -p "$(dirname "$scratch/$1")"
        printf '%s\n' "$2" >> "$scratch/$1"
        shift 2
    done
    if ((cmake)); then
        python3 "$check" --build "$work/build-changed" "$scratch" > "$work/out" 2>&1 || status=$?
    else
        python3 "$check" --model "$model" "$scratch" > "$work/out" 2>&1 || status=$?
    fi
    for file in "${touched[@]}"; do
        if [[ -e $pristine/$file ]]; then
            cp "$pristine/$file" "$scratch/$file"
        else
            rm -f "$scratch/$file"
            rmdir -p --ignore-fail-on-non-empty "$(dirname "$scratch/$file")"
        fi
    done
    tried=$((tried + 1))
    if ((status == 0)); then
        echo "FAIL: passed although $what" >&2
        failed=1
    elif ((status != 1)); then
        echo "FAIL: the check could not run when $what:" >&2
        cat "$work/out" >&2
        failed=1
    elif ! grep -qF -- "$expected" "$work/out"; then
        echo "FAIL: when $what, the failure does not say \"$expected\":" >&2
        cat "$work/out" >&2
        failed=1
    fi
}

# Includes of a header a library does not link, in either form.
wrong "the database layer includes a control" \
    "platform/db/sqlite.cpp:" \
    platform/db/sqlite.cpp '#include "platform/controls/dbedit.h"'
wrong "the table definition includes the transfers" \
    "collection/schema.cpp:" \
    collection/schema.cpp '#include "collection/transfer/importer.h"'
wrong "the picture library includes the report engine" \
    "platform/picture/storedpicture.cpp:" \
    platform/picture/storedpicture.cpp '#include "platform/report/printing.h"'
wrong "the error type includes the database layer" \
    "platform/base/error.h:" \
    platform/base/error.h '#include "platform/db/sqlite.h"'
wrong "the transfers include the main window" \
    "collection/transfer/exporter.cpp:" \
    collection/transfer/exporter.cpp '#include "app/Unit1.h"'
wrong "the row source includes the data module in angle brackets" \
    "platform/db/rowsource.cpp:" \
    platform/db/rowsource.cpp '#include <app/Data.h>'
wrong "an include has no space before its angle bracket and two after the hash" \
    "platform/db/tally.cpp:" \
    platform/db/tally.cpp '#  include<app/Data.h>'
wrong "an include climbs out of its folder" \
    "includes app/Data.h" \
    platform/db/tally.cpp '#include "../../app/Data.h"'
wrong "an include is continued on the next line" \
    "platform/db/tally.cpp:" \
    platform/db/tally.cpp $'#include \\\n    "app/Data.h"'
wrong "an include names its header through a macro" \
    "through a macro" \
    platform/db/tally.cpp $'#define ORV_HEADER "app/Data.h"\n#include ORV_HEADER'

# Files per target, not per folder.
wrong "the language file reader includes a control, which only the localizer beside it links" \
    "orv_languagefile (rank 4)" \
    platform/language/languagefile.cpp '#include "platform/controls/dbedit.h"'
wrong "a header no target lists, beside both language libraries, passes a control on to the reader" \
    "platform/language/shared.h:1: includes platform/controls/dbedit.h" \
    platform/language/shared.h '#include "platform/controls/dbedit.h"' \
    platform/language/languagefile.cpp '#include "platform/language/shared.h"'
wrong "the Paradox reader includes the database layer of the folder above it, which it does not link" \
    "orv_paradox (rank 2)" \
    platform/db/paradox/paradoxtable.cpp '#include "platform/db/sqlite.h"'
wrong "the database layer includes a header in a folder without a target" \
    "includes platform/util/helper.h, which no target lists" \
    platform/util/helper.h '#pragma once' \
    platform/db/sqlite.cpp '#include "platform/util/helper.h"'

# Programs and tests are held to their links too.
wrong "the data tool includes the main window without linking the program's library" \
    "orvinta-mkdata (rank 11)" \
    tools/mkdata/main.cpp '#include "app/Unit1.h"'
wrong "the installation notice includes the table definition" \
    "setupnotice_app (rank 10)" \
    setupnotice/Unit1.cpp '#include "collection/schema.h"'
wrong "a test includes the database layer, which it does not link" \
    "tst_regionblock (rank 12)" \
    tests/tst_regionblock.cpp '#include "platform/db/sqlite.h"'
wrong "a control includes a helper of the tests" \
    "includes tests/recordinganswerer.h of the programs" \
    platform/controls/dbedit.cpp '#include "tests/recordinganswerer.h"'
if has_target orvinta-paradox-bench; then
    wrong "the Paradox benchmark includes the main window" \
        "orvinta-paradox-bench (rank 12)" \
        bench/bench_paradox.cpp '#include "app/Unit1.h"'
fi
if has_target fuzz_csv; then
    wrong "a fuzz target includes the data module" \
        "fuzz_csv (rank 12)" \
        tests/fuzz/fuzz_csv.cpp '#include "app/Data.h"'
fi

# Links: upward, round a circle, through an alias, past the include root.
wrong "the database layer links the program's library and includes its main window" \
    "orv_db (rank 2) links orvinta_app (rank 9)" \
    platform/db/CMakeLists.txt 'target_link_libraries(orv_db PUBLIC orvinta_app)' \
    platform/db/tally.cpp '#include "app/Unit1.h"'
wrong "the database layer links the program's library under another name" \
    "orv_db (rank 2) links orvinta_app (rank 9)" \
    app/CMakeLists.txt 'add_library(orv::app ALIAS orvinta_app)' \
    platform/db/CMakeLists.txt 'target_link_libraries(orv_db PRIVATE orv::app)'
wrong "the table definition links the transfers, which link it, and includes them" \
    "orv_collection, orv_transfer link one another round a circle" \
    collection/CMakeLists.txt 'target_link_libraries(orv_collection PUBLIC orv_transfer)' \
    collection/schema.cpp '#include "collection/transfer/importer.h"'
# shellcheck disable=SC2016 # CMake expands it, not the shell
wrong "the database layer adds the program's folder to its include folders" \
    "orv_db (rank 2) adds include folder app" \
    platform/db/CMakeLists.txt 'target_include_directories(orv_db PRIVATE ${PROJECT_SOURCE_DIR}/app)' \
    platform/db/tally.cpp '#include "Data.h"'
# shellcheck disable=SC2016 # CMake expands it, not the shell
wrong "the database layer takes in the data module by a compile option" \
    "orv_db (rank 2) adds -include app/Data.h" \
    platform/db/CMakeLists.txt 'target_compile_options(orv_db PRIVATE -include ${PROJECT_SOURCE_DIR}/app/Data.h)'
# shellcheck disable=SC2016 # CMake expands it, not the shell
wrong "the database layer lists the data module among its own files and includes it" \
    "orv_db (rank 2) lists app/Data.h of orvinta_app (rank 9)" \
    platform/db/CMakeLists.txt 'target_sources(orv_db PRIVATE ${PROJECT_SOURCE_DIR}/app/Data.h)' \
    platform/db/tally.cpp '#include "app/Data.h"'
# shellcheck disable=SC2016 # CMake expands it, not the shell
wrong "the database layer compiles a file of the program's library in one configuration" \
    "orv_db (rank 2) lists app/Data.cpp of orvinta_app (rank 9)" \
    platform/db/CMakeLists.txt 'target_sources(orv_db PRIVATE $<$<CONFIG:Release>:${PROJECT_SOURCE_DIR}/app/Data.cpp>)'
wrong "a library is added without a rank" \
    "orv_dbextra (platform/db) has no rank" \
    platform/db/extra.cpp '// more of the database layer' \
    platform/db/CMakeLists.txt 'add_library(orv_dbextra STATIC extra.cpp)'

# Every case left the copy as it was: the check passes on it again.
python3 "$check" --model "$model" "$scratch" || { echo "the copy was not put back" >&2; exit 1; }
diff -r "$pristine" "$scratch" > /dev/null || { echo "the copy was not put back" >&2; exit 1; }
((failed == 0)) || exit 1
echo "layer check: passes on the tree, fails on each of the $tried wrong includes and links tried"
