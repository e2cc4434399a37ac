#!/bin/sh
# Runs the judgement-floppy test with a folder mapped as A: in the Wine prefix, then
# takes the mapping away again: drive_a.sh WINE_RUN PREFIX FOLDER EXE
set -u
wine_run=$1; prefix=$2; folder=$3; exe=$4
mkdir -p "$folder" "$prefix/dosdevices"
rm -f "$folder/FDCREG.SYS"
ln -sfn "$folder" "$prefix/dosdevices/a:"
"$wine_run" --prefix "$prefix" "$exe" --gtest_filter=ProbeWin.TypeFromTheJudgementFloppyInDriveA
rc=$?
rm -f "$prefix/dosdevices/a:"
exit $rc
