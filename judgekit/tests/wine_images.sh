#!/bin/sh
# wine_images.sh WINE_RUN IMAGE_PROBE
# Floppy to image and back under Wine for special formats of both media: each row's probe
# must format, copy and write back (0 0 0), with the expected header types, and give a copy
# equal sector for sector to its source. Both image files it writes (the copy and the
# one-drive copy's) are then read by tools/check/binimage.py, through bin_vs_d88.py: types,
# head sum, and a body equal to the source diskette's sectors.
set -eu
run=$1
exe=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The probe and its libraries in a program folder of their own, with the DISK.MNU row of
# machine type 23 (2HD and the further formats may be written), as the native test has it.
mkdir "$dir/prog"
bin=$(dirname "$exe")
cp "$exe" "$dir/prog/"
for f in "$bin"/*.dll "$bin"/*.DLL; do
  [ -f "$f" ] && cp "$f" "$dir/prog/"
done
printf '#FLOPW2K\r\nStandard 3.5,23,0,0,0,0,1,0,1,1\r\n#END\r\n' >"$dir/prog/DISK.MNU"
# TOA's template file (a stand-in of the data file shipped beside the program).
head -c 184320 /dev/zero | tr '\000' '\074' >"$dir/prog/POA2DDF.DAT"
exe="$dir/prog/$(basename "$exe")"
fail=0
check="python3 $(dirname "$0")/bin_vs_d88.py"
# format density hd | expected "fdType wpType dataSize"
while read -r f d hd want; do
  got=$("$run" "$exe" "$dir" "$f" "$d" "$hd" 2>"$dir/err.log" | tr -d '\r' | tr '\n' ' ') || true
  set -- $got
  # The one-drive copy equal to the source; a write-protected target 7, an empty drive 6 or 2,
  # the floppy's own drive 1.
  if [ "$#" -ne 14 ] || [ "$1 $2 $3" != "0 0 0" ] || [ "$4 $5 $6" != "$(echo "$want" | tr _ ' ')" ] || [ "$7" != 1 ] ||
     [ "$9 ${10} ${11}" != "0 0 1" ] || [ "${14}" != 1 ] ||
     [ "${12}" != 7 ] || { [ "${13}" != 6 ] && [ "${13}" != 2 ]; }; then
    echo "format $f density $d: got '$got', want '0 0 0 $(echo "$want" | tr _ ' ') 1 N 0 0 1 7 6|2 1'"
    cat "$dir/err.log"
    fail=1
  else
    echo "format $f density $d: $got"
  fi
  types=$(echo "$want" | cut -d_ -f1-2 | tr _ ' ')
  for bin in copy.bin one.bin; do
    # shellcheck disable=SC2086
    if ! why=$($check "$dir/$bin" "$dir/src.d88" $types); then
      echo "format $f density $d: $bin as binimage.py reads it: $why"
      fail=1
    fi
  done
done <<'ROWS'
0 0 0 1_1_655360
2 0 0 1_5_653312
9 1 0 1_9_817152
0 1 1 2_1_1228800
20 0 1 2_18_1261568
4 1 1 2_8_1261568
1 3 1 2_17_1310720
19 1 0 1_3_817152
ROWS
# Cancelled through meter.dll (its test mode from the environment, a cancel from position 10):
# the copy answers 5 and keeps its partial file with the header as passed in, the write-back
# answers 5 and leaves the diskette short of its source; the meter was ended both times.
while read -r f d hd; do
  rm -f "$dir/meter.log" "$dir/part.bin"
  got=$(VELMORA_METER_CANCEL_AT=10 VELMORA_METER_LOG="$dir/meter.log" \
        "$run" "$exe" "$dir" "$f" "$d" "$hd" cancel 2>"$dir/err.log" | tr -d '\r' | tr '\n' ' ') || true
  set -- $got
  ends=$(grep -c '^end$' "$dir/meter.log" 2>/dev/null || true)
  cancels=$(grep -c ' -> 1$' "$dir/meter.log" 2>/dev/null || true)
  if [ "$#" -ne 12 ] || [ "$1 $2 $3" != "0 0 0" ] || [ "$9 ${10} ${11} ${12}" != "5 1 5 1" ] ||
     [ "$ends" != 2 ] || [ "$cancels" != 2 ]; then
    echo "cancel, format $f density $d: got '$got' (meter ended $ends, cancelled $cancels times), want '0 0 0 ... 5 1 5 1'"
    cat "$dir/err.log" "$dir/meter.log" 2>/dev/null
    fail=1
  else
    echo "cancel, format $f density $d: $got"
  fi
done <<'ROWS'
0 0 0
2 0 0
0 1 1
ROWS
exit $fail
