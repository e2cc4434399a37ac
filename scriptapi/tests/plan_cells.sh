#!/usr/bin/env bash
# plan_cells.sh SOURCE BIN OUT
# The cell reader through scriptapi under Wine, against the real XFM.dll with the stub main
# program (bin/stubs/Zelk32.EXE) in the program folder: macros set up a LANPLAN sheet's range
# (a PC file standing for a volume, and PLAN3 of the sample diskette) and the sample
# diskette's CUSTMAST, and ZelkMCR --cells reads their cells through PlanBegin, PlanGet,
# PlanWidth and PlanEnd. The stub notes every
# step of message 0x1704; VELMORA_STUB_PLAN_CANCEL makes it answer a cancel poll with a
# cancel. OUT is made anew.
set -euo pipefail
root=$1 bin=$2 dir=${3:-}
[ -n "$dir" ] || { echo "plan_cells: no results folder given" >&2; exit 2; }
for f in ZelkMCR.EXE scriptapi.dll XFM.dll stubs/Zelk32.EXE rawfdd32.dll; do
  [ -f "$bin/$f" ] || { echo "plan_cells: $bin/$f is missing (build the windows preset)" >&2; exit 1; }
done
# A run before this one may have left its prefix's server writing the registry out.
"$root/tools/wine-run" --prefix "$dir/wineprefix" --stop || true
rm -rf -- "$dir"
mkdir -p "$dir/program" "$dir/macros" "$dir/media"
out=$(cd "$dir" && pwd)
"$root/samples/make-samples" "$out/media" >/dev/null
"$root/samples/macros/make-fld" "$out/macros"
# A version 3 sheet (one kind of ruled line): the range B2:C3 holds a number, a kanji text,
# a formula with a stored result and a blank cell with ruled lines; A1 and D4 lie outside it.
python3 "$root/tools/mkplan" - "$out/media/sheet.lp" <<'DESC'
version 3
width B 12; width C 6
cell A1 text="外"
cell B2 number=1.5 dec=2
cell C2 text="売上"
cell B3 formula="B2*2" result=3
cell C3 blank bottom=1 left=1
cell D4 text="範囲外"
DESC
cp -f "$bin"/*.dll "$bin/ZelkMCR.EXE" "$bin"/*.TBL "$out/program/"
cp -f "$bin/stubs/Zelk32.EXE" "$out/program/Zelk32.EXE"
prefix=$out/wineprefix
"$root/tools/wine-install" --prefix "$prefix" --bin "$bin" --dest "$out/program" \
  --fd0 "$out/media/ibmdisk.d88" >/dev/null
winout=$(printf 'Z:%s' "$out" | tr / '\\')
python3 - "$out/macros" "$winout" <<'PY'
import os, sys
macros, win = sys.argv[1:]
sheet = ['ConvParam(PRM_BEGIN,"")',
         'ConvParam("OPT-IBMFLG", "通信ﾃﾞｰﾀ")',
         'ConvParam("MIF", "%s\\media\\sheet.lp")' % win,
         'ConvParam("SH", "B2")', 'ConvParam("SO", "C3")', 'ConvParam("HS", "NO")',
         'ConvParam("PG", "PGLPTOEXCL")', 'ConvParam(PRM_END,"")']
records = ['ConvParam(PRM_BEGIN,"")', 'ConvParam("OPT-IBMFLG", "標準ﾃﾞｰﾀ")',
           'ConvParam("ID", "FDD0")', 'ConvParam("IF", "CUSTMAST")',
           'ConvParam("IR", "80")', 'ConvParam("IB", "240")', 'ConvParam("KC", "JEF(12P)")',
           'ConvParam("FF", "%s\\macros\\fd-custmast.fld")' % win,
           'ConvParam("EV", "V7")', 'ConvParam("PG", "PGIBTOEXCL")', 'ConvParam(PRM_END,"")']
# PLAN3, the LANPLAN 3 sheet of the sample diskette in drive A.
disk = ['ConvParam(PRM_BEGIN,"")', 'ConvParam("OPT-IBMFLG", "標準ﾃﾞｰﾀ")',
        'ConvParam("ID", "FDD0")', 'ConvParam("IF", "PLAN3")',
        'ConvParam("SH", "B2")', 'ConvParam("SO", "D3")', 'ConvParam("HS", "NO")',
        'ConvParam("PG", "PGLPTOEXCL")', 'ConvParam(PRM_END,"")']
for name, lines in (("sheet.mcr", sheet), ("records.mcr", records), ("disk.mcr", disk)):
    with open(os.path.join(macros, name), "wb") as f:
        f.write(("' The cell reader's source, set up for ZelkMCR --cells.\r\n" +
                 "\r\n".join(lines) + "\r\n").encode("cp932"))
PY

# run NAME MACRO [CANCEL]: ZelkMCR --cells over the macro, its lines in OUT/NAME.out, the
# stub's in OUT/NAME.log.
run() {
  local name=$1 macro=$2 cancel=${3:-} rc=0
  rm -f "$out/$name.log"
  VELMORA_STUB_LOG="$winout\\$name.log" VELMORA_STUB_PLAN_CANCEL=$cancel \
    timeout --kill-after=10 120 "$root/tools/wine-run" --prefix "$prefix" \
    "$out/program/ZelkMCR.EXE" --cells "$winout\\macros\\$macro" 2>/dev/null |
    tr -d '\r' | iconv -c -f CP932 -t UTF-8 > "$out/$name.out" || rc=$?
  echo "$rc" > "$out/$name.rc"
}
run sheet sheet.mcr
run records records.mcr
run disk disk.mcr
run cancel-begin sheet.mcr 2
run cancel-get sheet.mcr 3
run cancel-records records.mcr 4

python3 - "$out" <<'PY'
import os, re, sys
out = sys.argv[1]
status = 0

def read(name):
    with open(os.path.join(out, name), encoding="utf-8", errors="replace") as f:
        return f.read()

def log(name):
    path = os.path.join(out, name + ".log")
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return [l for l in f.read().decode("cp932", "replace").split("\r\n") if l]

def steps(name):
    return [int(l.split()[1]) for l in log(name) if l.startswith("plan ")]

def check(what, got, want):
    global status
    if got != want:
        status = 1
        print("%s: got %r, want %r" % (what, got, want))
    else:
        print("%s: as expected" % what)

def cells(text):
    return [l for l in text.split("\n") if l.startswith("cell ")]

sheet = read("sheet.out")
check("sheet: ConvBegin", re.findall(r"^ConvBegin: (-?\d+)", sheet, re.M), ["0"])
# B3's right border is C3's left line; the text has no format of its own (position 0).
check("sheet: cells of B2:C3 from their corner", cells(sheet), [
    'cell 0,0 "1.500000" borders 0 0 0 0 text 0 position 1',
    'cell 1,0 "売上" borders 0 0 0 0 text 1 position 0',
    'cell 0,1 "=+B2*2" borders 0 0 0 1 text 0 position 1',
    'cell 1,1 "" borders 0 1 1 0 text 0 position 1'])
check("sheet: widths", re.findall(r"^width (\d+): (\d+)", sheet, re.M), [("0", "12"), ("1", "6")])
check("sheet: results", re.findall(r"^(PlanBegin|PlanGet|PlanEnd|result): (-?\d+)", sheet, re.M),
      [("PlanBegin", "0"), ("PlanGet", "0"), ("PlanEnd", "0"), ("result", "0")])
# Begin 1 2 4, a 3 and a 6 for each of the two rows, 2 5; a 6 before each PlanGet (four
# cells and the end); 9 at PlanEnd.
check("sheet: the steps in the stub's log", steps("sheet"), [1, 2, 4, 3, 6, 3, 6, 2, 5] + [6] * 5 + [9])
check("sheet: the stub started and closed", [log("sheet")[0].split(":")[0], log("sheet")[-1]],
      ["start forDLL", "close"])

# The sample diskette's PLAN3 through the floppy driver, B2:D3: right-aligned headings with
# their bottom lines, the row below with those lines as top borders and the left lines of
# C3 and D3 as right borders of their neighbours.
disk = read("disk.out")
check("disk: cells of PLAN3 B2:D3", cells(disk), [
    'cell 0,0 "数量" borders 0 0 1 0 text 1 position 3',
    'cell 1,0 "単価" borders 0 0 1 0 text 1 position 3',
    'cell 2,0 "金額" borders 0 0 1 0 text 1 position 3',
    'cell 0,1 "12.000000" borders 1 0 0 1 text 0 position 1',
    'cell 1,1 "80.500000" borders 1 1 0 1 text 0 position 1',
    'cell 2,1 "=+B3*C3" borders 1 1 0 0 text 0 position 1'])
check("disk: widths", re.findall(r"^width (\d+): (\d+)", disk, re.M), [("0", "8"), ("1", "10"), ("2", "12")])
check("disk: the steps", steps("disk"), [1, 2, 4, 3, 6, 3, 6, 2, 5] + [6] * 7 + [9])

records = read("records.out")
got = cells(records)
check("records: cells", len(got), 4 * 6)
check("records: the names and the first record", got[:8], [
    'cell 0,0 "\'CUSTNO" borders 0 0 0 0 text 0 position 0',
    'cell 1,0 "\'NAME" borders 0 0 0 0 text 0 position 0',
    'cell 2,0 "\'KNAME" borders 0 0 0 0 text 0 position 0',
    'cell 3,0 "\'BALANCE" borders 0 0 0 0 text 0 position 0',
    'cell 0,1 "100001.000000" borders 0 0 0 0 text 0 position 0',
    'cell 1,1 "\'TANAKA SHOJI" borders 0 0 0 0 text 0 position 0',
    'cell 2,1 "\'田中商事" borders 0 0 0 0 text 0 position 0',
    'cell 3,1 "1234500.000000" borders 0 0 0 0 text 0 position 0'])
check("records: the last balance", got[-1], 'cell 3,5 "42.000000" borders 0 0 0 0 text 0 position 0')
check("records: widths", re.findall(r"^width (\d+): (\d+)", records, re.M),
      [("0", "7"), ("1", "20"), ("2", "8"), ("3", "10")])
check("records: results", re.findall(r"^(PlanBegin|PlanGet|PlanEnd|result): (-?\d+)", records, re.M),
      [("PlanBegin", "0"), ("PlanGet", "0"), ("PlanEnd", "0"), ("result", "0")])
check("records: the steps in the stub's log", steps("records"),
      [1, 2, 4] + [3, 6] * 5 + [7, 2, 5] + [6] * 25 + [9])

# A cancel answered at the second poll ends PlanBegin with 85; at the third (the first
# PlanGet's), PlanGet with 85; PlanEnd still ends the reading.
for name, want, seen in (("cancel-begin", [("PlanBegin", "85"), ("PlanEnd", "0"), ("result", "85")],
                          [1, 2, 4, 3, 6, 3, 6, 9]),
                         ("cancel-get", [("PlanBegin", "0"), ("PlanGet", "85"), ("PlanEnd", "0"), ("result", "85")],
                          [1, 2, 4, 3, 6, 3, 6, 2, 5, 6, 9]),
                         ("cancel-records", [("PlanBegin", "85"), ("PlanEnd", "0"), ("result", "85")],
                          [1, 2, 4, 3, 6, 3, 6, 3, 6, 3, 6, 9])):
    text = read(name + ".out")
    check(name + ": results", re.findall(r"^(PlanBegin|PlanGet|PlanEnd|result): (-?\d+)", text, re.M), want)
    check(name + ": steps", steps(name), seen)
    check(name + ": exit code", read(name + ".rc").strip(), "85")
sys.exit(status)
PY
