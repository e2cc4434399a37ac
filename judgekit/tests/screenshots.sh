#!/bin/sh
# screenshots.sh WINE_RUN EXE OUTDIR
# The judgement's dialogs under Wine (Xvfb, Japanese fonts), captured into OUTDIR as BMP. The
# fdWriteWarn box needs a simulated Windows 98 with a 720 KB floppy in drive A:, laid out here.
set -eu
run=$1
exe=$2
out=$3
mkdir -p "$out"
sys=$(mktemp -d)
trap 'rm -rf "$sys"' EXIT
truncate -s 737280 "$sys/w.img"
printf '[system]\nos = 9x\nfloppydriver = zqflpy\n[A]\nkind = floppy35\ndiskette = w.img\n' \
  >"$sys/devices.ini"
# Wine takes host paths through its Z: drive.
VELMORA_DEVICES_INI="Z:$sys/devices.ini" exec "$run" "$exe" "Z:$out"
