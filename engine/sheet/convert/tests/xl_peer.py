#!/usr/bin/python3
"""Outside readers of the workbooks the LANPLAN converter writes.

xl_peer.py BOOK WANT.json

python3-xlrd (formatting_info) reads values, number formats, borders, column widths and the
formula cells' cached values (the LANPLAN stored results); LibreOffice headless and
ssconvert --recalc recalculate every formula and must give the value the LANPLAN cell holds.
One formula's stored result is wrong on purpose, so a reader that shows cached values fails.
Exit 0 all well, 1 a mismatch, 77 a reader missing.
"""
import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import xlrd
except ImportError:
    print("xl_peer: python3-xlrd is not installed (tools/setup); skipped")
    sys.exit(77)


def cell_name(r, c):
    return "%s%d" % (chr(ord("A") + c), r + 1)


def same(got, want):
    if isinstance(want, str):
        return str(got) == want
    try:
        return abs(float(got) - want) <= 1e-9 * max(1.0, abs(want))
    except (TypeError, ValueError):
        return False


def check_xlrd(book, want, failures):
    wb = xlrd.open_workbook(book, formatting_info=True, encoding_override=None)
    sh = wb.sheet_by_index(0)

    def at(name):
        c = ord(name[0]) - ord("A")
        r = int(name[1:]) - 1
        if r >= sh.nrows or c >= sh.ncols:
            return None
        return sh.cell(r, c)

    for name, v in want["values"].items():
        cell = at(name)
        got = None if cell is None else cell.value
        if not same(got, v):
            failures.append("xlrd %s: %r, not %r" % (name, got, v))
    for name, v in want["cached"].items():
        cell = at(name)
        got = None if cell is None else cell.value
        if not same(got, v):
            failures.append("xlrd cached %s: %r, not %r" % (name, got, v))
    for name, fmt in want["formats"].items():
        cell = at(name)
        if cell is None:
            failures.append("xlrd %s: no cell for its format" % name)
            continue
        xf = wb.xf_list[cell.xf_index]
        got = wb.format_map[xf.format_key].format_str
        if got != fmt:
            failures.append("xlrd %s format %r, not %r" % (name, got, fmt))
    for name, (top, left, bottom, right) in want["borders"].items():
        cell = at(name)
        if cell is None:
            failures.append("xlrd %s: no cell for its borders" % name)
            continue
        b = wb.xf_list[cell.xf_index].border
        got = (b.top_line_style, b.left_line_style, b.bottom_line_style, b.right_line_style)
        if got != (top, left, bottom, right):
            failures.append("xlrd %s borders %r, not %r" % (name, got, (top, left, bottom, right)))
    for col, width in want["widths"].items():
        info = sh.colinfo_map.get(int(col))
        got = info.width if info else None
        if got != width:
            failures.append("xlrd column %s width %r, not %r" % (col, got, width))


def read_csv(path):
    with open(path, newline="", encoding="utf-8", errors="replace") as f:
        return list(csv.reader(f))


def check_recalc(who, rows, want, failures):
    for name, v in want["recalc"].items():
        c = ord(name[0]) - ord("A")
        r = int(name[1:]) - 1
        got = rows[r][c] if r < len(rows) and c < len(rows[r]) else ""
        if not same(got, v):
            failures.append("%s %s: %r, not %r" % (who, name, got, v))


def main():
    book, want_path = sys.argv[1], sys.argv[2]
    with open(want_path, encoding="cp932") as f:  # as the test writes it
        want = json.load(f)
    for prog in ("ssconvert", "soffice"):
        if not shutil.which(prog):
            print("xl_peer: %s is not installed; skipped" % prog)
            return 77
    failures = []
    check_xlrd(book, want, failures)
    work = tempfile.mkdtemp(prefix="xl_peer_")
    try:
        ss = os.path.join(work, "ss.csv")
        p = subprocess.run(["ssconvert", "--recalc", book, ss], capture_output=True)
        if p.returncode != 0 or not os.path.exists(ss):
            failures.append("ssconvert could not read the workbook: %s" % p.stderr.decode()[-300:])
        else:
            check_recalc("ssconvert --recalc", read_csv(ss), want, failures)
        lo = os.path.join(work, "lo")
        profile = "file://" + os.path.join(work, "profile")
        shutil.copy(book, os.path.join(work, "book.xls"))
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless",
                        "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", lo,
                        os.path.join(work, "book.xls")], capture_output=True, timeout=300)
        lo_csv = os.path.join(lo, "book.csv")
        if not os.path.exists(lo_csv):
            failures.append("LibreOffice wrote no CSV")
        else:
            check_recalc("LibreOffice", read_csv(lo_csv), want, failures)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
