#!/usr/bin/env bash
# mltedit_roundtrip.sh BIN OUT: the field-information editor, driven by keys, writes the two
# record layouts of MULTI (samples/libdisk.desc, the library diskette in drive C) and the
# multi-layout editor joins them by their layout codes in a .MLT; a macro then exports MULTI
# to CSV through the engine with that .MLT, and Python's csv reads every record back against
# the bytes the sample was made from. Exit code 0 when the editors wrote the files, the
# macro ended with 0 and every record's values are the sample's.
. "$(dirname "${BASH_SOURCE[0]}")/editor_roundtrip.sh"
editor_roundtrip mltedit_roundtrip "$@"
# The library diskette in drive C beside the sample diskette in A.
"$root/tools/wine-install" --prefix "$prefix" --bin "$bin" --dest "$out/program" \
  --fd0 "$out/media/ibmdisk.d88" --fd2 "$out/media/libdisk.d88" --hd0 "$out/media/ptos.hdd" >/dev/null
VELMORA_MLTEDIT_OUT='C:\VelmoraSamples\macros' editor_test MultiLayoutMedia.TwoTypedLayoutsAndTheirMultiLayoutFile 200
for f in multi-a.fld multi-b.fld multi.mlt; do
  [ -s "$out/macros/$f" ] || { echo "mltedit_roundtrip: the editors wrote no $f"; exit 1; }
done
echo "mltedit_roundtrip: the editors wrote multi-a.fld, multi-b.fld and multi.mlt ($(stat -c %s "$out/macros/multi.mlt") bytes)"
editor_macro mltedit_csv <<'MCR'
' MULTI of the library diskette to CSV through the multi-layout editor's file.
Dim LastError As Long
LastError = ConvBegin
If LastError <> SUCCESS And LastError <> ERR_DLL_VERSION Then ConversionFailed
ConvParam(PRM_BEGIN,"")
ConvParam("ID", "FDD2")
ConvParam("IR", "80")
ConvParam("IB", "256")
ConvParam("IF", "MULTI")
ConvParam("KC", "JEF(12P)")
ConvParam("FF", "C:\VelmoraSamples\macros\multi.mlt")
ConvParam("MF", "C:\VelmoraSamples\results\fd-multi.csv")
ConvParam("DM", "DELETE")
ConvParam("DSP", "非表示")
ConvParam("PG", "PGIBTOCSV")
ConvParam(PRM_END,"")
LastError = ConvStart
Print "fd MULTI -> fd-multi.csv: " & LastError
If LastError <> SUCCESS Then ConversionFailed
ConvEnd
MCR
editor_run_macro mltedit_csv
/usr/bin/python3 - "$root/samples/libdisk.desc" "$out/results/fd-multi.csv" <<'PY'
import csv, shlex, sys
desc, path = sys.argv[1], sys.argv[2]

# MULTI's sectors (cylinder 1, head 0) as the description fills them, and its label's
# record length, block length and end of data.
sectors, label = {}, bytearray(b"\x40" * 128)
with open(desc, encoding="utf-8") as f:
    for line in f:
        words = shlex.split(line.split(";")[0], comments=True)
        if len(words) < 5 or words[0] != "sector":
            continue
        opts = dict(w.split("=", 1) for w in words[4:] if "=" in w)
        data = bytes.fromhex(opts["hex"]) if "hex" in opts else opts.get("ebcdic", "").encode("cp500")
        at = int(opts.get("at", "0"))
        if words[1:4] == ["0", "0", "8"] and data:
            label[at:at + len(data)] = data
        elif words[1:3] == ["1", "0"]:
            s = sectors.setdefault(int(words[3]), bytearray(b"\x40" * 256))
            s[at:at + len(data)] = data
hdr = label.decode("cp500")
assert hdr.startswith("HDR1 MULTI"), hdr
reclen, eod = int(hdr[53:57]), hdr[74:79]
# The records of the sectors before the end of data; the blank ones after the last record
# of its block are no data.
data = b"".join(bytes(sectors.get(n, b"\x40" * 256)) for n in range(1, int(eod[3:5])))
per = 256 // reclen
records = [data[b * 256 + k * reclen: b * 256 + (k + 1) * reclen]
           for b in range(len(data) // 256) for k in range(per)]
records = [r for r in records if r != b"\x40" * reclen]


def zoned(b):
    v = int("".join(str(x & 0x0F) for x in b))
    return -v if (b[-1] >> 4) == 0xD else v


want = []
for n, rec in enumerate(records):
    code = rec[0:1].decode("cp500")
    if code == "A":
        want.append(["A", zoned(rec[1:7]), rec[7:27].decode("cp500").rstrip()])
    elif code == "B":
        want.append(["B", rec[1:9].decode("cp500").rstrip(), zoned(rec[9:16])])
    else:
        print("MULTI record %d has the layout code %r" % (n + 1, code))
        sys.exit(1)

with open(path, encoding="cp932", newline="") as f:
    rows = list(csv.reader(f))


def same(got, w):
    if isinstance(w, int):
        try:
            return float(got) == w
        except ValueError:
            return False
    return got.rstrip() == w


bad = []
if len(rows) != len(want):
    bad.append("%d records, the sample has %d" % (len(rows), len(want)))
for r, (g, w) in enumerate(zip(rows, want)):
    if len(g) != len(w) or not all(same(x, y) for x, y in zip(g, w)):
        bad.append("record %d: %r, the sample has %r" % (r + 1, g, w))
if bad:
    print("fd-multi.csv: " + "; ".join(bad[:4]))
    sys.exit(1)
print("fd-multi.csv: %d records of two layouts read by Python's csv, equal to the sample" % len(want))
PY
