#!/usr/bin/env bash
# fldedit_roundtrip.sh BIN OUT: the field-information editor, driven by keys, writes the
# CUSTMAST layout of the sample diskette; a macro then exports CUSTMAST to CSV through the
# engine with that file, and Python's csv reads the CSV back against the sample records
# (samples/macros/check-results). Exit code 0 when the editor wrote the file, the macro ended
# with 0 and the values are the sample's.
. "$(dirname "${BASH_SOURCE[0]}")/editor_roundtrip.sh"
editor_roundtrip fldedit_roundtrip "$@"
fld=$out/macros/fldedit-custmast.fld
rm -f "$fld"
VELMORA_FLDEDIT_OUT="$winout\\macros\\fldedit-custmast.fld" \
  editor_test Editors.FieldEditorTypedLayoutSavesAsTheSampleLayout 150
[ -s "$fld" ] || { echo "fldedit_roundtrip: the field editor wrote no $fld"; exit 1; }
echo "fldedit_roundtrip: the field editor wrote $(stat -c %s "$fld") bytes"
editor_macro fldedit_csv <<'MCR'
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
editor_run_macro fldedit_csv
editor_check <<'PY'
want = check.diskette_records()
bad = check.compare(check.read_csv(os.path.join(out, "results", "fd-custmast.csv")), want)
if bad:
    print("fd-custmast.csv: " + "; ".join(bad[:3]))
    sys.exit(1)
print("fd-custmast.csv: %d records read by Python's csv, equal to the sample" % len(want))
PY
