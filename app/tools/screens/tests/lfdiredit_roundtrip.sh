#!/usr/bin/env bash
# lfdiredit_roundtrip.sh BIN OUT: the LANFILE directory editor, driven by keys over the
# sample media: the engine formats a blank diskette in drive B, the editor creates SYS@DIR
# on it and writes a directory there, and on PTOS drive 3 it reads SALES and writes the
# same items under SALES2 beside it (the test reads both back through loddir and loditem).
# Then the macro runner exports SALES and SALES2 to CSV: the two files are the same, and
# Python's csv reads the sample's sales records from them (samples/macros/check-results).
. "$(dirname "${BASH_SOURCE[0]}")/editor_roundtrip.sh"
editor_roundtrip lfdiredit_roundtrip "$@"
# Drive B: a diskette with every track laid out and nothing written on it yet.
"$root/tools/mkimage" -e 'format d88; geometry 8mfm256' "$out/media/blank.d88"
win() { printf 'Z:%s' "$1" | tr / '\\'; }
printf '[fd0]\r\nletter = A\r\nimage = %s\r\n[fd1]\r\nletter = B\r\nimage = %s\r\n[hd0]\r\nimage = %s\r\n' \
  "$(win "$out/media/ibmdisk.d88")" "$(win "$out/media/blank.d88")" "$(win "$out/media/ptos.hdd")" \
  > "$out/program/rawfdd.ini"
RAWFDD_INI="$winout\\program\\rawfdd.ini" VELMORA_LFDIR_MEDIA="$winout" \
  editor_test Editors.LanfileEditorOnTheMedia 200
for name in SALES SALES2; do
  editor_macro "$name" <<MCR
' The LANFILE data $name of PTOS drive 3 to CSV.
Dim LastError As Long
LastError = ConvBegin
If LastError <> SUCCESS And LastError <> ERR_DLL_VERSION Then ConversionFailed
ConvParam(PRM_BEGIN,"")
ConvParam("OPT-PTOS_HDD", "使用する")
ConvParam("OPT-HDD_NO", "IDE-HDD0-0")
ConvParam("LOG", "C:\\VelmoraSamples\\results\\$name-failed.log")
ConvParam("PG", "PGLFTOCSV")
ConvParam("FD", "HDD3")
ConvParam("PD", "HDD3")
ConvParam("DN", "$name")
ConvParam("KC", "JEF(12P)")
ConvParam("MF", "C:\\VelmoraSamples\\results\\$name.csv")
ConvParam("SR", "1")
ConvParam("ER", "999999")
ConvParam("DM", "DELETE")
ConvParam("DSP", "非表示")
ConvParam(PRM_END,"")
LastError = ConvStart
Print "hd $name -> $name.csv: " & LastError
If LastError <> SUCCESS Then ConversionFailed
ConvEnd
MCR
  editor_run_macro "$name" --log "C:\\VelmoraSamples\\results\\$name-failed.log"
done
cmp "$out/results/SALES.csv" "$out/results/SALES2.csv" ||
  { echo "lfdiredit_roundtrip: the export through SALES2 differs from the one through SALES"; exit 1; }
editor_check <<'PY'
want = check.sales_records()
got = check.read_csv(os.path.join(out, "results", "SALES2.csv"))
got[0] = check.SALES_FIELDS  # the reader heads its rows with the CUSTMAST names; CSV has none
bad = check.compare(got, want, check.SALES_FIELDS)
if bad:
    print("SALES2.csv: " + "; ".join(bad[:3]))
    sys.exit(1)
print("SALES2.csv: %d records read by Python's csv, equal to SALES.csv and to the sample" % len(want))
PY
