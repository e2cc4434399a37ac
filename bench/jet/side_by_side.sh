#!/usr/bin/env bash
# 100,000 rows of 10 columns written to an Access database and read back by our side, beside
# mdb-export reading the same file in the same run. Two runs share this script:
#   layer      rows written and read through CAccessDB (bench/jet/access_bench)
#   converter  office records exported to a new table of the Jet 4 template and imported
#              back through the Access converter (bench/access/acsconv_bench)
#   bench/jet/side_by_side.sh BUILD_DIR [layer|converter|both] [ROWS]
#                                       (BUILD_DIR of the bench preset; default both, 100000)
# Each figure is the best of ROUNDS rounds (default 3), wall and processor time; on a shared
# machine the processor times are the ones to compare.
set -euo pipefail
build=${1:?build folder of the bench preset}
which=${2:-both}
rows=${3:-100000}
rounds=${ROUNDS:-3}
case $which in layer|converter|both) ;; *) echo "unknown run: $which" >&2; exit 2 ;; esac
command -v mdb-export >/dev/null || { echo "mdb-export missing (apt-get install mdbtools)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

min() { if [[ -z $1 || $2 -lt $1 ]]; then echo "$2"; else echo "$1"; fi; }

# One side by side: RUN (a command writing write_ms, read_ms, write_cpu_ms, read_cpu_ms and
# leaving its database at DB) and mdb-export on DB, each ROUNDS times.
compare() {
  local title=$1 wrote=$2 readback=$3 db=$4
  shift 4
  local w='' r='' wc='' rc='' m='' mc='' out times lines=0
  for ((i = 0; i < rounds; ++i)); do
    rm -rf "$work/run" && mkdir -p "$work/run"
    out=$("$@")
    w=$(min "$w" "$(awk '/^write_ms/{print $2}' <<<"$out")")
    r=$(min "$r" "$(awk '/^read_ms/{print $2}' <<<"$out")")
    wc=$(min "$wc" "$(awk '/^write_cpu_ms/{print $2}' <<<"$out")")
    rc=$(min "$rc" "$(awk '/^read_cpu_ms/{print $2}' <<<"$out")")
    times=$( { /usr/bin/time -f '%e %U %S' mdb-export "$db" 明細 | wc -l >"$work/lines"; } 2>&1 )
    lines=$(<"$work/lines")
    m=$(min "$m" "$(awk '{ printf "%d", $1 * 1000 }' <<<"$times")")
    mc=$(min "$mc" "$(awk '{ printf "%d", ($2 + $3) * 1000 }' <<<"$times")")
  done
  echo "$title: rows $rows, 10 columns, file $(stat -c %s "$db") bytes, best of $rounds"
  printf '  %-34s %7s ms wall %7s ms processor\n' "$wrote" "$w" "$wc" "$readback" "$r" "$rc"
  printf '  %-34s %7s ms wall %7s ms processor (%d rows)\n' "mdb-export read" "$m" "$mc" "$((lines - 1))"
  awk -v r="$r" -v m="$m" -v rc="$rc" -v mc="$mc" 'BEGIN {
    printf "  read ratio (ours / mdb-export)     %7.2f wall %7.2f processor\n",
           (r > 0 ? r : 1) / (m > 0 ? m : 1), (rc > 0 ? rc : 1) / (mc > 0 ? mc : 1) }'
}

if [[ $which != converter ]]; then
  compare "CAccessDB" "write" "read" "$work/run/bench.mdb" \
    "$build/bin/access_bench" "$work/run/bench.mdb" "$rows"
fi
if [[ $which != layer ]]; then
  compare "Access converter" "export (office -> Access)" "import (Access -> office)" \
    "$work/run/bench.mdb" "$build/bin/acsconv_bench" "$work/run" "$rows" "$build/bin"
fi
