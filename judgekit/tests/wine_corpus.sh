#!/bin/sh
# wine_corpus.sh WINE_RUN TEST_EXE
# The judgement corpus under Wine: TEST_EXE writes each row's host commands into a fresh
# folder, they make the images here (mkfs.fat, mformat, cpmtools, tools/mkimage), and TEST_EXE
# judges them through judgekit.dll and copies each into an image file, which binimage.py then
# reads against its diskette (bin_vs_d88.py). Exit 77 when a maker is missing.
set -eu
run=$1
exe=$2
for tool in mkfs.fat mformat mkfs.cpm cpmcp python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing: skipped"; exit 77; }
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export JK_CORPUS_DIR="$dir"
JK_CORPUS_EMIT=1 "$run" "$exe" >"$dir/emit.log" 2>&1 || { cat "$dir/emit.log"; exit 1; }
for script in "$dir"/*/make.sh; do
  # hfsutils keep their state in $HOME: each row's makers run with its own folder as HOME.
  (cd "$(dirname "$script")" && HOME=$PWD sh make.sh >make.log 2>&1) ||
    { echo "making $(dirname "$script"):"; cat "$(dirname "$script")/make.log"; exit 1; }
done
"$run" "$exe" || exit 1
# Each copy the judging run made, read by tools/check/binimage.py against its diskette.
fail=0
checked=0
for want in "$dir"/*/check.txt; do
  [ -f "$want" ] || continue
  row=$(dirname "$want")
  read -r fd wp zones <"$want"
  if ! why=$(python3 "$(dirname "$0")/bin_vs_d88.py" "$row/copy.bin" "$row/on.d88" "$fd" "$wp" "$zones"); then
    echo "$(basename "$row"): copy.bin as binimage.py reads it: $why"
    fail=1
  fi
  checked=$((checked + 1))
done
echo "$checked copies read by binimage.py"
[ "$checked" -gt 0 ] || fail=1
exit $fail
