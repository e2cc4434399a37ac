#!/usr/bin/env python3
"""Outside reads of the dBASE III and Lotus 1-2-3 files the converters write.

  flat_peer.py dbf FILE EXPECTED [DATE]   python3-dbfread (cp932) against the expected fields
                                          and, given as YYYY-MM-DD, the header's date
  flat_peer.py wk1 FILE EXPECTED   gnumeric's ssconvert against the expected cells

EXPECTED is CP932 text, one line per row, cells separated by tabs. For dbf the first line
holds the field descriptions NAME:TYPE:LENGTH:DECIMALS. Exit 0 equal, 1 different, 77 when
the outside tool cannot be had.
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile


def expected(path):
    with open(path, encoding="cp932", newline="") as f:
        return [line.rstrip("\n").split("\t") for line in f]


def same(a, b):
    if a == b:
        return True
    try:
        return abs(float(a) - float(b)) < 1e-9
    except ValueError:
        return False


def compare(got, want):
    bad = 0
    if len(got) != len(want):
        print(f"rows: got {len(got)}, want {len(want)}")
        bad += 1
    for r, (g, w) in enumerate(zip(got, want)):
        g = list(g) + [""] * (len(w) - len(g))
        w = list(w) + [""] * (len(g) - len(w))
        for c, (x, y) in enumerate(zip(g, w)):
            if not same(x, y):
                print(f"row {r} column {c}: got {x!r}, want {y!r}")
                bad += 1
    return 1 if bad else 0


def dbf(path, want_path, want_date=None):
    try:
        import dbfread
    except ImportError:
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            import dbfread
        except ImportError:
            print("SKIP: python3-dbfread is not installed (tools/setup installs it)")
            return 77
    want = expected(want_path)
    table = dbfread.DBF(path, encoding="cp932", char_decode_errors="strict", load=True)
    fields = [f"{f.name}:{f.type}:{f.length}:{f.decimal_count}" for f in table.fields]
    bad = compare([fields], [want[0]])
    if want_date is not None and str(table.date) != want_date:
        print(f"header date: got {table.date}, want {want_date}")
        bad = 1
    rows = []
    for rec in table.records:
        rows.append(["" if v is None else str(v).rstrip() for v in rec.values()])
    return bad | compare(rows, want[1:])


def wk1(path, want_path):
    tool = shutil.which("ssconvert")
    if not tool:
        print("SKIP: ssconvert (gnumeric) is not installed (tools/setup installs it)")
        return 77
    with open(path, "rb") as f:
        data = bytearray(f.read())
    # The readers know the beginning record of 1-2-3 release 2 (0x0406) only, not the
    # Japanese release's version codes {0-2, 6}; everything after it is read as written.
    if data[:4] != b"\x00\x00\x02\x00" or data[5] != 6:
        print("not a worksheet of this system")
        return 1
    data[4:6] = b"\x06\x04"
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.wk1")
        out = os.path.join(tmp, "out.csv")
        with open(src, "wb") as f:
            f.write(data)
        r = subprocess.run([tool, "-I", "Gnumeric_lotus:lotus", src, out],
                           capture_output=True, text=True)
        if r.returncode != 0 or not os.path.exists(out):
            print("ssconvert failed:", r.stderr)
            return 1
        with open(out, encoding="utf-8", newline="") as f:
            text = f.read()
    # gnumeric takes the label bytes as code page 437; back to bytes and read as CP932.
    rows = []
    for row in csv.reader(io.StringIO(text)):
        rows.append([c.encode("cp437").decode("cp932") for c in row])
    while rows and not any(rows[-1]):
        rows.pop()
    return compare(rows, expected(want_path))


def main():
    if sys.argv[1:2] == ["dbf"] and len(sys.argv) == 5:
        return dbf(sys.argv[2], sys.argv[3], sys.argv[4])
    if len(sys.argv) != 4 or sys.argv[1] not in ("dbf", "wk1"):
        print(__doc__)
        return 2
    return (dbf if sys.argv[1] == "dbf" else wk1)(sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    sys.exit(main())
