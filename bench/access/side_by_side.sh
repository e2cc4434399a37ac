#!/usr/bin/env bash
# 100,000 office records of 10 fields exported to Access and imported back through the
# Access converter, beside mdb-export reading the same database in the same run.
#   bench/access/side_by_side.sh BUILD_DIR [ROWS]     (BUILD_DIR of the bench preset)
set -euo pipefail
build=${1:?build folder of the bench preset}
rows=${2:-100000}
command -v mdb-export >/dev/null || { echo "mdb-export missing (apt-get install mdbtools)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$("$build/bin/acsconv_bench" "$work" "$rows" "$build/bin")
write=$(awk '/^write_ms/{print $2}' <<<"$out")
read=$(awk '/^read_ms/{print $2}' <<<"$out")
start=$(date +%s%N)
lines=$(mdb-export "$work/bench.mdb" 明細 | wc -l)
mdb=$(( ($(date +%s%N) - start) / 1000000 ))
echo "rows $rows, 10 columns, file $(stat -c %s "$work/bench.mdb") bytes"
echo "converter export (office -> Access)  ${write} ms"
echo "converter import (Access -> office)  ${read} ms"
echo "mdb-export read                      ${mdb} ms ($((lines - 1)) rows)"
awk -v r="$read" -v m="$mdb" 'BEGIN { printf "read ratio (converter import / mdb-export) %.2f\n", (r > 0 ? r : 1) / (m > 0 ? m : 1) }'
