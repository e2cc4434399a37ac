#!/usr/bin/env bash
# fldedit_roundtrip.sh BIN OUT: the field-information editor, driven by keys, writes the
# CUSTMAST layout of the sample diskette; a macro then exports CUSTMAST to CSV through the
# engine with that file, and Python's csv reads the CSV back against the sample records
# (samples/macros/check-results). Exit code 0 when the editor wrote the file, the macro ended
# with 0 and the values are the sample's.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../../.." && pwd)
bin=$1
. "$root/app/shell/tests/sample_prefix.sh"
sample_prefix fldedit_roundtrip "$bin" "${2:-}" tools_screens_ui_tests.exe
fld=$out/macros/fldedit-custmast.fld
rm -f "$fld"
set +e
VELMORA_FLDEDIT_OUT="$winout\\macros\\fldedit-custmast.fld" timeout --kill-after=10 150 \
  "$root/tools/wine-run" --prefix "$prefix" "$bin/tools_screens_ui_tests.exe" \
  --gtest_filter=Editors.FieldEditorTypedLayoutSavesAsTheSampleLayout 2>/dev/null | tr -d '\r' |
  grep -E '^\[ +(OK|FAILED) +\]|Failure' || true
set -e
[ -s "$fld" ] || { echo "fldedit_roundtrip: the field editor wrote no $fld"; exit 1; }
echo "fldedit_roundtrip: the field editor wrote $(stat -c %s "$fld") bytes"
iconv -f UTF-8 -t CP932 > "$out/macros/fldedit_csv.mcr" <<'MCR'
' The sample CSV export of the diskette's CUSTMAST through the field editor's layout.
Dim LastError As Long
LastError = ConvBegin
If LastError <> SUCCESS And LastError <> ERR_DLL_VERSION Then ConversionFailed
ConvParam(PRM_BEGIN,"")
ConvParam("ID", "FDD0")
ConvParam("IR", "80")
ConvParam("IB", "240")
ConvParam("IF", "CUSTMAST")
ConvParam("KC", "JEF(12P)")
ConvParam("FF", "C:\VelmoraSamples\macros\fldedit-custmast.fld")
ConvParam("MF", "C:\VelmoraSamples\results\fd-custmast.csv")
ConvParam("DM", "DELETE")
ConvParam("DSP", "非表示")
ConvParam("PG", "PGIBTOCSV")
ConvParam(PRM_END,"")
LastError = ConvStart
Print "fd CUSTMAST -> fd-custmast.csv: " & LastError
If LastError <> SUCCESS Then ConversionFailed
ConvEnd
MCR
sed -i 's/$/\r/' "$out/macros/fldedit_csv.mcr"
set +e
(cd "$out/program" && timeout --kill-after=10 150 "$root/tools/wine-run" --prefix "$prefix" \
   "$out/program/ZelkMCR.EXE" 'C:\VelmoraSamples\macros\fldedit_csv.mcr') 2>/dev/null |
  tr -d '\r' | iconv -c -f CP932 -t UTF-8
rc=${PIPESTATUS[0]}
set -e
echo "fldedit_roundtrip: the macro ended with $rc"
[ "$rc" -eq 0 ] || exit 1
/usr/bin/python3 - "$root" "$out" <<'PY'
import importlib.machinery, importlib.util, os, sys
root, out = sys.argv[1], sys.argv[2]
path = os.path.join(root, "samples", "macros", "check-results")
loader = importlib.machinery.SourceFileLoader("check_results", path)
spec = importlib.util.spec_from_loader("check_results", loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)
want = check.diskette_records()
bad = check.compare(check.read_csv(os.path.join(out, "results", "fd-custmast.csv")), want)
if bad:
    print("fd-custmast.csv: " + "; ".join(bad[:3]))
    sys.exit(1)
print("fd-custmast.csv: %d records read by Python's csv, equal to the sample" % len(want))
PY
