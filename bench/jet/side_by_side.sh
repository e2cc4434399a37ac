#!/usr/bin/env bash
# 100,000 rows of 10 columns written and read back through CAccessDB, beside mdb-export
# reading the same file in the same run.
#   bench/jet/side_by_side.sh BUILD_DIR [ROWS]     (BUILD_DIR of the bench preset)
set -euo pipefail
build=${1:?build folder of the bench preset}
rows=${2:-100000}
command -v mdb-export >/dev/null || { echo "mdb-export missing (apt-get install mdbtools)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$("$build/bin/access_bench" "$work/bench.mdb" "$rows")
write=$(awk '/^write_ms/{print $2}' <<<"$out")
read=$(awk '/^read_ms/{print $2}' <<<"$out")
start=$(date +%s%N)
lines=$(mdb-export "$work/bench.mdb" 明細 | wc -l)
mdb=$(( ($(date +%s%N) - start) / 1000000 ))
echo "rows $rows, file $(stat -c %s "$work/bench.mdb") bytes"
echo "CAccessDB write   ${write} ms"
echo "CAccessDB read    ${read} ms"
echo "mdb-export read   ${mdb} ms ($((lines - 1)) rows)"
awk -v r="$read" -v m="$mdb" 'BEGIN { printf "read ratio (ours / mdb-export) %.2f\n", (r > 0 ? r : 1) / (m > 0 ? m : 1) }'
