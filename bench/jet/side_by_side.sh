#!/usr/bin/env bash
# 100,000 rows of 10 columns written to an Access database and read back by our side, beside
# mdb-export reading the same file in the same run. Two runs share this script:
#   layer      rows written and read through CAccessDB (bench/jet/access_bench)
#   converter  office records exported to a new table of the Jet 4 template and imported
#              back through the Access converter (bench/access/acsconv_bench)
#   bench/jet/side_by_side.sh BUILD_DIR [layer|converter|both] [ROWS]
#                                       (BUILD_DIR of the bench preset; default both, 100000)
set -euo pipefail
build=${1:?build folder of the bench preset}
which=${2:-both}
rows=${3:-100000}
case $which in layer|converter|both) ;; *) echo "unknown run: $which" >&2; exit 2 ;; esac
command -v mdb-export >/dev/null || { echo "mdb-export missing (apt-get install mdbtools)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One side by side: the program's output (wall and processor milliseconds of its write and
# read) and mdb-export on DB, timed the same two ways. On a shared machine the processor
# times are the ones to compare.
report() {
  local title=$1 wrote=$2 readback=$3 out=$4 db=$5
  local write read wcpu rcpu times mdb mcpu lines
  write=$(awk '/^write_ms/{print $2}' <<<"$out")
  read=$(awk '/^read_ms/{print $2}' <<<"$out")
  wcpu=$(awk '/^write_cpu_ms/{print $2}' <<<"$out")
  rcpu=$(awk '/^read_cpu_ms/{print $2}' <<<"$out")
  times=$( { /usr/bin/time -f '%e %U %S' mdb-export "$db" 明細 | wc -l >"$work/lines"; } 2>&1 )
  lines=$(<"$work/lines")
  mdb=$(awk '{ printf "%d", $1 * 1000 }' <<<"$times")
  mcpu=$(awk '{ printf "%d", ($2 + $3) * 1000 }' <<<"$times")
  echo "$title: rows $rows, 10 columns, file $(stat -c %s "$db") bytes"
  printf '  %-34s %7s ms wall %7s ms processor\n' "$wrote" "$write" "$wcpu" "$readback" "$read" "$rcpu"
  printf '  %-34s %7s ms wall %7s ms processor (%d rows)\n' "mdb-export read" "$mdb" "$mcpu" "$((lines - 1))"
  awk -v r="$read" -v m="$mdb" -v rc="$rcpu" -v mc="$mcpu" 'BEGIN {
    printf "  read ratio (ours / mdb-export)     %7.2f wall %7.2f processor\n",
           (r > 0 ? r : 1) / (m > 0 ? m : 1), (rc > 0 ? rc : 1) / (mc > 0 ? mc : 1) }'
}

if [[ $which != converter ]]; then
  mkdir -p "$work/layer"
  out=$("$build/bin/access_bench" "$work/layer/bench.mdb" "$rows")
  report "CAccessDB" "write" "read" "$out" "$work/layer/bench.mdb"
fi
if [[ $which != layer ]]; then
  mkdir -p "$work/converter"
  out=$("$build/bin/acsconv_bench" "$work/converter" "$rows" "$build/bin")
  report "Access converter" "export (office -> Access)" "import (Access -> office)" "$out" \
    "$work/converter/bench.mdb"
fi
