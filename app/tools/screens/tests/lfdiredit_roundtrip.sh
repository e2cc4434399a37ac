#!/usr/bin/env bash
# lfdiredit_roundtrip.sh BIN OUT: the LANFILE directory editor, driven by keys over the
# sample media: the engine formats a blank diskette in drive B, the editor creates SYS@DIR
# on it and writes a directory there, and on PTOS drive 3 it reads SALES and writes the
# same items under SALES2 beside it (the test reads both back through loddir and loditem).
# Then the macro runner exports SALES and SALES2 to CSV: the two files are the same, and
# Python's csv reads the sample's sales records from them (samples/macros/check-results).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../../.." && pwd)
bin=$1
. "$root/app/shell/tests/sample_prefix.sh"
sample_prefix lfdiredit_roundtrip "$bin" "${2:-}" tools_screens_ui_tests.exe
# Drive B: a diskette with every track laid out and nothing written on it yet.
"$root/tools/mkimage" -e 'format d88; geometry 8mfm256' "$out/media/blank.d88"
win() { printf 'Z:%s' "$1" | tr / '\\'; }
printf '[fd0]\r\nletter = A\r\nimage = %s\r\n[fd1]\r\nletter = B\r\nimage = %s\r\n[hd0]\r\nimage = %s\r\n' \
  "$(win "$out/media/ibmdisk.d88")" "$(win "$out/media/blank.d88")" "$(win "$out/media/ptos.hdd")" \
  > "$out/program/rawfdd.ini"
set +e
RAWFDD_INI="$winout\\program\\rawfdd.ini" VELMORA_LFDIR_MEDIA="$winout" timeout --kill-after=10 200 \
  "$root/tools/wine-run" --prefix "$prefix" "$bin/tools_screens_ui_tests.exe" \
  --gtest_filter=Editors.LanfileEditorOnTheMedia 2>&1 | tr -d '\r' | tee "$out/editor.log" |
  grep -E '^\[ +(OK|FAILED|SKIPPED) +\]|Failure|Expected|Which is|actual|exception' || true
set -e
grep -q '^\[       OK \] Editors.LanfileEditorOnTheMedia' "$out/editor.log" ||
  { echo "lfdiredit_roundtrip: the editor's test did not pass"; exit 1; }
for name in SALES SALES2; do
  iconv -f UTF-8 -t CP932 > "$out/macros/$name.mcr" <<MCR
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
  sed -i 's/$/\r/' "$out/macros/$name.mcr"
  set +e
  (cd "$out/program" && timeout --kill-after=10 150 "$root/tools/wine-run" --prefix "$prefix" \
     "$out/program/ZelkMCR.EXE" --log "C:\\VelmoraSamples\\results\\$name-failed.log" \
     "C:\\VelmoraSamples\\macros\\$name.mcr") 2>/dev/null | grep -av '^phase 3:' |
    tr -d '\r' | iconv -c -f CP932 -t UTF-8
  rc=${PIPESTATUS[0]}
  set -e
  echo "lfdiredit_roundtrip: the macro of $name ended with $rc"
  [ "$rc" -eq 0 ] || exit 1
done
cmp "$out/results/SALES.csv" "$out/results/SALES2.csv" ||
  { echo "lfdiredit_roundtrip: the export through SALES2 differs from the one through SALES"; exit 1; }
/usr/bin/python3 - "$root" "$out" <<'PY'
import importlib.machinery, importlib.util, os, sys
root, out = sys.argv[1], sys.argv[2]
path = os.path.join(root, "samples", "macros", "check-results")
loader = importlib.machinery.SourceFileLoader("check_results", path)
spec = importlib.util.spec_from_loader("check_results", loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)
want = check.sales_records()
got = check.read_csv(os.path.join(out, "results", "SALES2.csv"))
got[0] = check.SALES_FIELDS  # the reader heads its rows with the CUSTMAST names; CSV has none
bad = check.compare(got, want, check.SALES_FIELDS)
if bad:
    print("SALES2.csv: " + "; ".join(bad[:3]))
    sys.exit(1)
print("SALES2.csv: %d records read by Python's csv, equal to SALES.csv and to the sample" % len(want))
PY
