#!/usr/bin/python3
"""Outside readers of the workbooks the MS-Excel record converter exports.

Runs the converter's round-trip test with XLCONV_KEEP set, so that it leaves the BIFF5 and
BIFF8 workbooks of two list entries (two sheets with kanji names, texts, numbers in
"0", "0.00" and a custom three-decimal format, widths) in WORKDIR, then reads them with
python3-xlrd (formatting_info) and gnumeric's ssconvert.

usage: xlconv_peer.py TESTBINARY WORKDIR    (exit 77 when a reader is missing)
"""
import csv
import io
import os
import shutil
import subprocess
import sys

try:
    import xlrd
except ImportError:
    print("xlconv_peer: python3-xlrd is not installed (tools/setup installs it); skipped")
    sys.exit(77)
if not shutil.which("ssconvert"):
    print("xlconv_peer: ssconvert (gnumeric) is not installed (tools/setup installs it); skipped")
    sys.exit(77)

BIN, WORK = sys.argv[1], sys.argv[2]
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
env = dict(os.environ, XLCONV_KEEP=WORK)
subprocess.run([BIN, "--gtest_filter=*TwoEntriesOneWorkbookAndBack*"], env=env, check=True,
               stdout=subprocess.DEVNULL)

FAILS = []
SHEETS = ["売上", "在庫"]
# (row, column): value; texts as str, numbers as (value, format). The kanji field (N1) holds
# full-width forms of what was stored in it.
WANT = [
    {(0, 0): "CODE", (0, 1): "NAME", (0, 2): "QUANTITY01", (0, 3): "AMT", (0, 4): "RATE",
     (0, 5): "PAD", (1, 0): "A001", (1, 1): "漢字", (1, 2): (12, "0"), (1, 3): (1234.5, "0.00"),
     (1, 4): (0.125, "0.000"), (2, 0): "A002", (2, 2): (7, "0"), (2, 3): (-8.25, "0.00"),
     (2, 4): (12.5, "0.000"), (3, 1): "在庫", (3, 2): (0, "0"), (3, 3): (0, "0.00"),
     (3, 4): (3.001, "0.000")},
    {(0, 0): "CODE", (1, 0): "B1", (1, 1): "Ｘ", (1, 2): (99999, "0"), (1, 3): (0.01, "0.00"),
     (2, 0): "B2", (2, 1): "ＹＺ", (2, 4): (4.999, "0.000")},
]


def fail(msg):
    FAILS.append(msg)
    print("FAIL:", msg)


def check_xlrd(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    if book.sheet_names() != SHEETS:
        fail("%s: xlrd sheets %r" % (path, book.sheet_names()))
        return
    for s, want in zip(book.sheets(), WANT):
        for (r, c), v in want.items():
            cell = s.cell(r, c)
            if isinstance(v, str):
                if cell.ctype != xlrd.XL_CELL_TEXT or cell.value != v:
                    fail("%s %s %r: xlrd %r" % (path, s.name, (r, c), cell))
            else:
                fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                if cell.ctype != xlrd.XL_CELL_NUMBER or abs(cell.value - v[0]) > 1e-9 or fmt != v[1]:
                    fail("%s %s %r: xlrd %r %r" % (path, s.name, (r, c), cell, fmt))
        if s.nrows != 1 + max(r for r, _ in want):
            fail("%s %s: xlrd rows %d" % (path, s.name, s.nrows))
    first = book.sheets()[0]
    w = {c: ci.width for c, ci in first.colinfo_map.items()}
    if w.get(2, 0) // 256 < 10 or w.get(0, 0) // 256 < 6:
        fail("%s: xlrd widths %r" % (path, w))
    # Blank fields leave no cell.
    if first.cell(2, 1).ctype != xlrd.XL_CELL_EMPTY or first.cell(1, 5).ctype != xlrd.XL_CELL_EMPTY:
        fail("%s: xlrd cells where the fields are blank" % path)


def check_ssconvert(path):
    for i, want in enumerate(WANT):
        out = os.path.join(WORK, "sheet%d.csv" % i)
        # Cells as their formats show them.
        subprocess.run(["ssconvert", "-O", "sheet=%s separator=, format=preserve" % SHEETS[i],
                        "-T", "Gnumeric_stf:stf_assistant", path, out], check=True,
                       capture_output=True)
        text = open(out, encoding="utf-8").read().replace("\u2212", "-")
        os.remove(out)
        rows = list(csv.reader(io.StringIO(text)))
        for (r, c), v in want.items():
            got = rows[r][c] if r < len(rows) and c < len(rows[r]) else None
            expect = v if isinstance(v, str) else format_number(*v)
            if got != expect:
                fail("%s sheet %d %r: ssconvert %r, want %r" % (path, i, (r, c), got, expect))


def format_number(v, fmt):
    decimals = len(fmt.split(".")[1]) if "." in fmt else 0
    return "%.*f" % (decimals, v)


for name in ("conv5.xls", "conv8.xls"):
    path = os.path.join(WORK, name)
    if not os.path.exists(path):
        fail("%s was not written" % name)
        continue
    check_xlrd(path)
    check_ssconvert(path)

if FAILS:
    sys.exit(1)
print("xlconv_peer: xlrd and ssconvert read both workbooks")
