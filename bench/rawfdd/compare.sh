#!/usr/bin/env bash
# compare.sh WINDOWS_BUILD_DIR
# Reads every sector of a 1.2 MB D88 through rawfddXP.dll under Wine (rawfdd_speed) and
# converts the same image with MAME's floptool (flopconvert to a raw image), and prints both.
set -euo pipefail
build=${1:?usage: compare.sh WINDOWS_BUILD_DIR}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe="$build/bin/rawfdd_speed.exe"
[ -x "$exe" ] || { echo "build the rawfdd_speed target of the windows preset first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/../../tools/wine-run" "$exe" "$(printf 'Z:%s' "$work" | tr / '\\')" | tr -d '\r'
if command -v floptool >/dev/null 2>&1; then
  best=""
  for i in 1 2 3 4 5; do
    t0=$(date +%s%N)
    floptool flopconvert auto pc98 "$work/bench.d88" "$work/out.hdm" >/dev/null 2>&1 || rm -f "$work/out.hdm"
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  [ -s "$work/out.hdm" ] || { echo "floptool could not convert the image" >&2; exit 1; }
  printf 'floptool flopconvert of the same image (D88 to raw PC-98 image, whole process): %d.%03d ms\n' $((best / 1000)) $((best % 1000))
else
  echo "floptool not installed (Debian mame-tools)"
fi
