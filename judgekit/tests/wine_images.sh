#!/bin/sh
# wine_images.sh WINE_RUN IMAGE_PROBE
# Floppy to image and back under Wine for special formats of both media: each row's probe
# must format, copy and write back (0 0 0), with the expected header types, and give a copy
# equal sector for sector to its source.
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
# format density hd | expected "fdType wpType dataSize" | whether D: and E: answer 7 and 6 or 2
# ("no": TST, whose image those drives refuse with 1 before the diskette is looked at)
while read -r f d hd want drives; do
  got=$("$run" "$exe" "$dir" "$f" "$d" "$hd" 2>"$dir/err.log" | tr -d '\r' | tr '\n' ' ') || true
  set -- $got
  # The one-drive copy equal to the source; a write-protected target 7, an empty drive 6 or 2,
  # the floppy's own drive 1.
  if [ "$#" -ne 14 ] || [ "$1 $2 $3" != "0 0 0" ] || [ "$4 $5 $6" != "$(echo "$want" | tr _ ' ')" ] || [ "$7" != 1 ] ||
     [ "$9 ${10} ${11}" != "0 0 1" ] || [ "${14}" != 1 ] ||
     { [ "$drives" = yes ] && { [ "${12}" != 7 ] || { [ "${13}" != 6 ] && [ "${13}" != 2 ]; }; }; } ||
     { [ "$drives" = no ] && [ "${12} ${13}" != "1 1" ]; }; then
    echo "format $f density $d: got '$got', want '0 0 0 $(echo "$want" | tr _ ' ') 1 N 0 0 1 7 6|2 1'"
    cat "$dir/err.log"
    fail=1
  else
    echo "format $f density $d: $got"
  fi
done <<'ROWS'
0 0 0 1_1_655360 yes
2 0 0 1_5_653312 no
9 1 0 1_9_817152 yes
0 1 1 2_1_1228800 yes
20 0 1 2_18_1261568 yes
4 1 1 2_8_1261568 yes
1 3 1 2_17_1310720 yes
19 1 0 1_3_817152 yes
ROWS
exit $fail
