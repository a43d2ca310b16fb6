#!/usr/bin/env bash
# Runs one fuzz target for a fixed number of inputs, starting from its seed
# corpus, in a scratch corpus folder (libFuzzer writes new inputs into the
# first folder it is given, and the checked-in seeds stay as they are).
#   run-fuzzer.sh TARGET SEED_FOLDER RUNS [MAX_LEN]
set -euo pipefail
target=$1 seeds=$2 runs=$3 max_len=${4:-4096}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$target" -runs="$runs" -seed=1 -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    "$scratch" "$seeds"
