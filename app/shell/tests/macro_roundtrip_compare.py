#!/usr/bin/env python3
"""macro_roundtrip_compare.py OUT: compares what each job of OUT/cases.txt wrote in
OUT/results/direct and OUT/results/macro, and the media images of OUT/media-direct and
OUT/media-macro (each must also differ from the sample in OUT/media). Workbooks (.xls) are compared cell by cell through xlrd, databases (.mdb)
table by table through mdb-export, dBASE files (.dbf) field and record through dbfread,
RTF documents byte for byte but their \creatim group (each carries its creation time);
everything else byte for byte. One line a file; exit 1
when any differs or is missing."""
import os
import re
import subprocess
import sys


def xls(path):
    import xlrd
    book = xlrd.open_workbook(path)
    return [(s.name, [[(c.ctype, c.value) for c in s.row(r)] for r in range(s.nrows)])
            for s in book.sheets()]


def mdb(path):
    tables = subprocess.run(["mdb-tables", "-1", path], check=True, capture_output=True,
                            text=True).stdout.split()
    return [(t, subprocess.run(["mdb-export", path, t], check=True, capture_output=True).stdout)
            for t in sorted(tables)]


def dbf(path):
    import dbfread
    table = dbfread.DBF(path, encoding="cp932", char_decode_errors="strict", load=True)
    return [(f.name, f.type, f.length, f.decimal_count) for f in table.fields], \
        [list(r.items()) for r in table.records]


def rtf(path):
    # The document's creation time is the run's; the rest must be the same.
    with open(path, "rb") as f:
        data = f.read()
    return re.sub(rb"\{\\creatim[^}]*\}", lambda m: b"{creatim}", data)


def content(path):
    ext = os.path.splitext(path)[1].lower()
    if ext == ".rtf":
        return "bytes but the creation time", rtf(path)
    if ext == ".xls":
        return "xlrd", xls(path)
    if ext == ".mdb":
        return "mdb-export", mdb(path)
    if ext == ".dbf":
        return "dbfread", dbf(path)
    with open(path, "rb") as f:
        return "bytes", f.read()


def main(out):
    bad = 0
    files = []
    with open(os.path.join(out, "cases.txt"), encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) == 2 and words[1] != "-" and words[1] not in files:
                files.append(words[1])
    pairs = []
    for n in files:
        a, b = os.path.join(out, "results", "direct", n), os.path.join(out, "results", "macro", n)
        if n.endswith("/"):  # a folder: every file either side holds
            names = sorted(set(os.listdir(a) if os.path.isdir(a) else []) |
                           set(os.listdir(b) if os.path.isdir(b) else []))
            if not names:
                print(f"{n}: empty on both sides")
                bad += 1
            pairs += [(os.path.join(a, m), os.path.join(b, m)) for m in names]
        else:
            pairs.append((a, b))
    pairs += [(os.path.join(out, "media-direct", n), os.path.join(out, "media-macro", n))
              for n in ("ibmdisk.d88", "rerarid.d88", "libdisk.d88", "ptos.hdd")]
    for a, b in pairs:
        name = os.path.relpath(b, out)
        if not os.path.exists(a) or not os.path.exists(b):
            print(f"{name}: missing ({'direct' if not os.path.exists(a) else 'macro'})")
            bad += 1
            continue
        try:
            how, x = content(a)
            _, y = content(b)
        except Exception as e:  # a reader refusing a file is a failure of that file
            print(f"{name}: unreadable: {e}")
            bad += 1
            continue
        if os.path.getsize(a) == 0:
            print(f"{name}: empty")
            bad += 1
        elif x != y:
            print(f"{name}: differs ({how})")
            bad += 1
        else:
            print(f"{name}: same ({how}, {os.path.getsize(b)} bytes)")
    # Every medium took an import, so neither side may have left it as it was.
    for n in ("ibmdisk.d88", "rerarid.d88", "libdisk.d88", "ptos.hdd"):
        with open(os.path.join(out, "media", n), "rb") as f, \
                open(os.path.join(out, "media-macro", n), "rb") as g:
            if f.read() == g.read():
                print(f"media-macro/{n}: unchanged by the jobs")
                bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
