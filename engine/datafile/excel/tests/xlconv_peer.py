#!/usr/bin/python3
"""Outside readers of the workbooks the MS-Excel record converter exports.

Runs the converter's round-trip test with XLCONV_KEEP set, so that it leaves the BIFF5 and
BIFF8 workbooks of two list entries (two sheets with kanji names, texts, numbers in
"0", "0.00" and a custom three-decimal format, widths) in WORKDIR, then reads them with
python3-xlrd (formatting_info) and gnumeric's ssconvert. With the sample test binary, its
workbooks too (the sample customer master as two sheets, exported through ConvertDLL). Where
LibreOffice is installed, soffice --headless reads all of them as well.

usage: xlconv_peer.py TESTBINARY WORKDIR [SAMPLEBINARY]    (exit 77 when a reader is missing)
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
SAMPLE_BIN = sys.argv[3] if len(sys.argv) > 3 else None
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
env = dict(os.environ, XLCONV_KEEP=WORK)
subprocess.run([BIN, "--gtest_filter=*TwoEntriesOneWorkbookAndBack*"], env=env, check=True,
               stdout=subprocess.DEVNULL)
if SAMPLE_BIN:
    subprocess.run([SAMPLE_BIN, "--gtest_filter=*TwoEntriesOutAndEachSheetBack*"], env=env,
                   check=True, stdout=subprocess.DEVNULL)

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


# The sample customer master (samples/ptos.desc), both sheets alike: number read with three
# decimals, name, kanji name, balance in "0.00".
CUSTOMERS = [
    ("TANAKA SHOJI", "田中商事", 1234500), ("YAMADA DENKI", "山田電気", -5000),
    ("SUZUKI SANGYO", "鈴木産業", 0), ("SATO UNYU", "佐藤運輸", 987654321),
    ("KATO SEISAKUSHO", "加藤製作", 42), ("ITO KOGYO", "伊藤工業", -1),
    ("WATANABE SHOTEN", "渡辺商店", 77000), ("KOBAYASHI NOEN", "小林農園", 3100),
    ("NAKAMURA YAKKYOKU", "中村薬局", 250), ("YOSHIDA KENSETSU", "吉田建設", -12345),
    ("YAMAMOTO SUISAN", "山本水産", 600000), ("MATSUMOTO INSATSU", "松本印刷", 18)]
SAMPLE_SHEETS = ["顧客", "控え"]
KANJI_FORM = "%s"
SAMPLE_SHEET = {(0, 0): "NO", (0, 1): "NAME", (0, 2): "KANJI", (0, 3): "BALANCE"}
for i, (name, kanji, balance) in enumerate(CUSTOMERS):
    SAMPLE_SHEET[(i + 1, 0)] = ((100001 + i) / 1000, "0.000")
    SAMPLE_SHEET[(i + 1, 1)] = name
    SAMPLE_SHEET[(i + 1, 2)] = KANJI_FORM % kanji
    SAMPLE_SHEET[(i + 1, 3)] = (balance / 100, "0.00")


def fail(msg):
    FAILS.append(msg)
    print("FAIL:", msg)


def check_xlrd(path, SHEETS=SHEETS, WANT=WANT):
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
                if cell.ctype != xlrd.XL_CELL_NUMBER or abs(cell.value - v[0]) > 1e-9 * max(1, abs(v[0])) or fmt != v[1]:
                    fail("%s %s %r: xlrd %r %r" % (path, s.name, (r, c), cell, fmt))
        if s.nrows != 1 + max(r for r, _ in want):
            fail("%s %s: xlrd rows %d" % (path, s.name, s.nrows))
    return book


def check_xlrd_conv(path):
    book = check_xlrd(path)
    if not book:
        return
    first = book.sheets()[0]
    w = {c: ci.width for c, ci in first.colinfo_map.items()}
    if w.get(2, 0) // 256 < 10 or w.get(0, 0) // 256 < 6:
        fail("%s: xlrd widths %r" % (path, w))
    # Blank fields leave no cell.
    if first.cell(2, 1).ctype != xlrd.XL_CELL_EMPTY or first.cell(1, 5).ctype != xlrd.XL_CELL_EMPTY:
        fail("%s: xlrd cells where the fields are blank" % path)


def check_xlrd_sample(path):
    book = check_xlrd(path, SAMPLE_SHEETS, [SAMPLE_SHEET, SAMPLE_SHEET])
    if not book:
        return
    for s in book.sheets():
        w = {c: ci.width // 256 for c, ci in s.colinfo_map.items()}
        if w.get(1) != 21 or w.get(3) != 12:
            fail("%s %s: xlrd widths %r" % (path, s.name, w))


def check_ssconvert(path, SHEETS=SHEETS, WANT=WANT):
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


def check_soffice(books):
    """Every sheet of every workbook as LibreOffice writes it to CSV, cells as shown."""
    if not shutil.which("soffice"):
        print("xlconv_peer: soffice (LibreOffice) is not installed; its reading is not checked")
        return
    out = os.path.join(WORK, "soffice")
    profile = "file://" + os.path.abspath(os.path.join(out, "profile"))
    # Tokens: comma, double quote, UTF-8, from line 1, standard formats, cells as shown,
    # every sheet to its own file.
    filt = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    filt, "--outdir", out] + [b[0] for b in books], check=True,
                   capture_output=True, timeout=600)
    for path, sheets, wants in books:
        stem = os.path.splitext(os.path.basename(path))[0]
        for sheet, want in zip(sheets, wants):
            name = os.path.join(out, "%s-%s.csv" % (stem, sheet))
            if not os.path.exists(name):
                fail("%s: soffice wrote no sheet %s" % (path, sheet))
                continue
            with open(name, encoding="utf-8", newline="") as f:
                rows = list(csv.reader(f))
            for (r, c), v in want.items():
                got = rows[r][c] if r < len(rows) and c < len(rows[r]) else None
                expect = v if isinstance(v, str) else format_number(*v)
                if got != expect:
                    fail("%s %s %r: soffice %r, want %r" % (path, sheet, (r, c), got, expect))


books = []
for name in ("conv5.xls", "conv8.xls", "sample5.xls", "sample8.xls"):
    sample = name.startswith("sample")
    if sample and not SAMPLE_BIN:
        continue
    path = os.path.join(WORK, name)
    if not os.path.exists(path):
        fail("%s was not written" % name)
        continue
    if sample:
        check_xlrd_sample(path)
        check_ssconvert(path, SAMPLE_SHEETS, [SAMPLE_SHEET, SAMPLE_SHEET])
        books.append((path, SAMPLE_SHEETS, [SAMPLE_SHEET, SAMPLE_SHEET]))
    else:
        check_xlrd_conv(path)
        check_ssconvert(path)
        books.append((path, SHEETS, WANT))
check_soffice(books)

if FAILS:
    sys.exit(1)
print("xlconv_peer: xlrd, ssconvert%s read %d workbooks" % (
    " and soffice" if shutil.which("soffice") else "", len(books)))
