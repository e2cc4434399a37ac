#!/usr/bin/python3
"""Outside checks of the Excel workbook layer.

- Workbooks we write (BIFF5 and BIFF8: two sheets with kanji names, texts, numbers in the
  "0.00" and custom formats, column widths) are read by python3-xlrd (formatting_info),
  python3-olefile and gnumeric's ssconvert, and give the same sheets, cells and formats.
- Workbooks written by ssconvert (both flavours) and by python3-xlwt are read by ours.
- A BIFF8 workbook over 7 MB (DIFAT sectors) with a text cell over 8,224 bytes (CONTINUE
  records) is read back whole by all of them.
- LibreOffice headless (soffice), where installed, reads our BIFF5 and BIFF8 workbooks and
  the large one to the same cells, the numbers as their formats show them.

usage: excel_peer.py XLTOOL WORKDIR    (exit 77 when a reader is missing)
"""
import csv
import gzip
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

try:
    import olefile
    import xlrd
    import xlwt
except ImportError as e:
    print("excel_peer: %s is not installed (tools/setup installs python3-xlrd, python3-olefile, "
          "python3-xlwt); skipped" % e.name)
    sys.exit(77)
if not shutil.which("ssconvert"):
    print("excel_peer: ssconvert (gnumeric) is not installed (tools/setup installs it); skipped")
    sys.exit(77)

TOOL = sys.argv[1]
WORK = sys.argv[2]
FAILS = []
WORKSHEET_CLSID = "00020810-0000-0000-C000-000000000046"


def fail(msg):
    FAILS.append(msg)
    print("FAIL:", msg)


# Cells: (row, col) -> ("t", text) or ("n", value, format text). Rows 0-based.
SAMPLE = [
    ("売上", {0: 12, 1: 20}, {
        (0, 0): ("t", "コード"), (0, 1): ("t", "名前"), (0, 2): ("t", "金額"), (0, 3): ("t", "率"),
        (1, 0): ("t", "A001"), (1, 1): ("t", "東京本店"), (1, 2): ("n", 1234.5, "0.00"),
        (1, 3): ("n", -7.0, "#,##0.000"),
        (2, 0): ("t", "A002"), (2, 1): ("t", "ｵｵｻｶ支店"), (2, 2): ("n", 1000000.0, "#,##0"),
        (2, 3): ("n", 0.125, "0.000"),
        (4, 5): ("n", 42.0, "General"),
    }),
    ("Sheet2", {}, {(0, 1): ("t", "only"), (3, 0): ("n", 3.5, "0.00")}),
]
# Format text -> (kind, decimals) as our layer gives them.
KINDS = {"0.00": (0, 2), "#,##0.000": (1, 3), "#,##0": (1, 0), "0.000": (0, 3), "General": (0, 10)}


def spec_for(sheets):
    lines = []
    for name, widths, cells in sheets:
        lines.append("sheet\t" + name)
        for c, w in widths.items():
            lines.append("width\t%d\t%d" % (c, w))
        for (r, c), v in sorted(cells.items()):
            if v[0] == "t":
                lines.append("t\t%d\t%d\t%s" % (r + 1, c, v[1]))
            else:
                kind, dec = KINDS[v[2]]
                lines.append("n\t%d\t%d\t%r\t%d\t%d" % (r + 1, c, v[1], kind, dec))
    return ("\n".join(lines) + "\n").encode("cp932")


def write_ours(path, flavour, sheets):
    spec = path + ".spec"
    with open(spec, "wb") as f:
        f.write(spec_for(sheets))
    subprocess.run([TOOL, "write", path, str(flavour), spec], check=True)


def read_ours(path):
    out = subprocess.run([TOOL, "read", path], check=True, capture_output=True).stdout
    sheets = []
    for line in out.decode("cp932").split("\n"):
        if not line:
            continue
        f = line.split("\t")
        if f[0] == "sheet":
            sheets.append((f[1], {}))
        elif f[0] == "t":
            sheets[-1][1][(int(f[1]), int(f[2]))] = ("t", f[3])
        elif f[0] in ("n", "f"):
            sheets[-1][1][(int(f[1]), int(f[2]))] = ("n", float(f[3]), int(f[4]), int(f[5]))
    return sheets


def xlrd_sheets(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = []
    for s in book.sheets():
        cells = {}
        for r in range(s.nrows):
            for c in range(s.ncols):
                cell = s.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    cells[(r, c)] = ("t", cell.value)
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                    cells[(r, c)] = ("n", cell.value, fmt)
        widths = {c: ci.width for c, ci in s.colinfo_map.items()}
        out.append((s.name, widths, cells))
    return out


def ssconvert_sheets(path):
    """Sheets, cells and formats as gnumeric reads them (through its own file format)."""
    gnm = path + ".gnumeric"
    subprocess.run(["ssconvert", "-T", "Gnumeric_XmlIO:sax", path, gnm], check=True,
                   capture_output=True)
    with gzip.open(gnm) as f:
        root = ET.parse(f).getroot()
    ns = {"gnm": "http://www.gnumeric.org/v10.dtd"}
    out = []
    for sheet in root.find("gnm:Sheets", ns):
        name = sheet.find("gnm:Name", ns).text
        regions = []
        for sr in sheet.find("gnm:Styles", ns):
            st = sr.find("gnm:Style", ns)
            regions.append((int(sr.get("startCol")), int(sr.get("startRow")), int(sr.get("endCol")),
                            int(sr.get("endRow")), st.get("Format")))
        cells = {}
        for cell in sheet.find("gnm:Cells", ns):
            r, c, vt = int(cell.get("Row")), int(cell.get("Col")), int(cell.get("ValueType", "0"))
            fmt = cell.get("ValueFormat")
            if fmt is None:
                fmt = next((f for (c0, r0, c1, r1, f) in regions if c0 <= c <= c1 and r0 <= r <= r1), "General")
            if vt == 60:
                cells[(r, c)] = ("t", cell.text or "")
            elif vt == 40:
                cells[(r, c)] = ("n", float(cell.text), fmt)
        out.append((name, cells))
    return out


def soffice_sheets(paths, outdir):
    """{path: [(sheet, rows)]} as LibreOffice writes every sheet to CSV, cells as shown."""
    os.makedirs(outdir, exist_ok=True)
    profile = "file://" + os.path.abspath(os.path.join(outdir, "profile"))
    # Tokens: comma, double quote, UTF-8, from line 1, standard formats, cells as shown,
    # every sheet to its own file.
    filt = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    filt, "--outdir", outdir] + paths, check=True, capture_output=True, timeout=600)
    out = {}
    for path in paths:
        stem = os.path.splitext(os.path.basename(path))[0]
        sheets = []
        for sheet in SHEET_ORDER.get(path, []):
            name = os.path.join(outdir, "%s-%s.csv" % (stem, sheet))
            if not os.path.exists(name):
                continue
            with open(name, encoding="utf-8", newline="") as f:
                sheets.append((sheet, list(csv.reader(f))))
        out[path] = sheets
    return out


SHEET_ORDER = {}  # path -> sheet names, the order the file names are looked for in


def shown(v):
    """A cell of SAMPLE as a reader that shows numbers by their formats writes it."""
    if v[0] == "t":
        return v[1]
    if v[2] == "General":
        return "%g" % v[1]
    decimals = len(v[2].split(".")[1]) if "." in v[2] else 0
    text = "%.*f" % (decimals, v[1])
    if v[2].startswith("#,##0"):
        whole, _, frac = text.partition(".")
        sign = "-" if whole.startswith("-") else ""
        whole = "{:,}".format(int(whole.lstrip("-")))
        text = sign + whole + ("." + frac if frac else "")
    return text


def check_soffice(large):
    if not shutil.which("soffice"):
        print("excel_peer: soffice (LibreOffice) is not installed; its reading is not checked")
        return
    paths = [os.path.join(WORK, "ours5.xls"), os.path.join(WORK, "ours7.xls"), large]
    for p in paths[:2]:
        SHEET_ORDER[p] = [s[0] for s in SAMPLE]
    SHEET_ORDER[large] = ["Big"]
    got = soffice_sheets(paths, os.path.join(WORK, "soffice"))
    for path in paths[:2]:
        sheets = got[path]
        if [g[0] for g in sheets] != [s[0] for s in SAMPLE]:
            fail("soffice %s: sheets %r" % (path, [g[0] for g in sheets]))
            continue
        for (name, _, cells), (_, rows) in zip(SAMPLE, sheets):
            have = {(r, c): t for r, row in enumerate(rows) for c, t in enumerate(row) if t != ""}
            want = {k: shown(v) for k, v in cells.items()}
            if have != want:
                fail("soffice %s %s: %r, want %r" % (os.path.basename(path), name, have, want))
    big = got[large]
    rows = big[0][1] if big else []
    longtext = LARGE_TEXT
    if len(rows) != LARGE_ROWS + 1 or rows[0][0] != longtext or rows[LARGE_ROWS][1] != "last" \
            or rows[LARGE_ROWS - 1][LARGE_COLS - 1] != str((LARGE_ROWS - 1) * 100 + LARGE_COLS - 1):
        fail("soffice: large sheet differs (%d rows)" % len(rows))


def same_cells(who, want, got):
    for key, v in want.items():
        g = got.get(key)
        if g is None:
            fail("%s: cell %s missing (want %r)" % (who, key, v))
        elif g[0] != v[0] or g[1] != v[1] or (len(v) > 2 and len(g) > 2 and g[2] != v[2]):
            fail("%s: cell %s is %r, want %r" % (who, key, g, v))
    for key in got:
        if key not in want:
            fail("%s: extra cell %s = %r" % (who, key, got[key]))


def ours_as_formats(sheets):
    """Our cells with (kind, decimals) turned back into the expected format texts."""
    back = {v: k for k, v in KINDS.items()}
    back[(0, 255)] = "General"
    out = []
    for name, cells in sheets:
        conv = {}
        for key, v in cells.items():
            conv[key] = v if v[0] == "t" else ("n", v[1], back.get((v[2], v[3]), "?%d/%d" % (v[2], v[3])))
        out.append((name, conv))
    return out


def check_ours_by_peers(flavour):
    path = os.path.join(WORK, "ours%d.xls" % flavour)
    write_ours(path, flavour, SAMPLE)
    ole = olefile.OleFileIO(path)
    streams = ["/".join(e) for e in ole.listdir()]
    want_stream = "Book" if flavour == 5 else "Workbook"
    if streams != [want_stream]:
        fail("olefile: BIFF%d streams %r" % (8 if flavour == 7 else 5, streams))
    if ole.root.clsid != WORKSHEET_CLSID:
        fail("olefile: class %s" % ole.root.clsid)
    ole.close()
    got = xlrd_sheets(path)
    if [g[0] for g in got] != [s[0] for s in SAMPLE]:
        fail("xlrd: sheets %r" % [g[0] for g in got])
    for (name, widths, cells), (gname, gwidths, gcells) in zip(SAMPLE, got):
        same_cells("xlrd BIFF%d %s" % (flavour, name), cells, gcells)
        for c, w in widths.items():
            if gwidths.get(c) != (w + 1) * 256 + 0x55:
                fail("xlrd: column %d width %r" % (c, gwidths.get(c)))
    ss = ssconvert_sheets(path)
    if [s[0] for s in ss] != [s[0] for s in SAMPLE]:
        fail("ssconvert: sheets %r" % [s[0] for s in ss])
    for (name, _, cells), (_, gcells) in zip(SAMPLE, ss):
        same_cells("ssconvert BIFF%d %s" % (flavour, name), cells, gcells)
    ours = ours_as_formats(read_ours(path))
    for (name, _, cells), (gname, gcells) in zip(SAMPLE, ours):
        if gname != name:
            fail("ours: sheet %r" % gname)
        same_cells("ours BIFF%d %s" % (flavour, name), {k: v for k, v in cells.items()}, gcells)


def check_peer_written():
    """Workbooks written by ssconvert (from ours) and by xlwt, read by ours."""
    src = os.path.join(WORK, "ours7.xls")
    for exporter, flavour in (("Gnumeric_Excel:excel_biff8", 7), ("Gnumeric_Excel:excel_biff7", 5)):
        out = os.path.join(WORK, "ssconvert%d.xls" % flavour)
        subprocess.run(["ssconvert", "-T", exporter, src, out], check=True, capture_output=True)
        got = ours_as_formats(read_ours(out))
        names = [g[0] for g in got]
        if names != [s[0] for s in SAMPLE]:
            fail("ours on ssconvert BIFF%d: sheets %r" % (flavour, names))
        for (name, _, cells), (_, gcells) in zip(SAMPLE, got):
            same_cells("ours on ssconvert BIFF%d %s" % (flavour, name), cells, gcells)
    # xlwt: UTF-16 sheet names and texts, numbers stored as RK or NUMBER, formats.
    book = xlwt.Workbook(encoding="utf-8")
    for name, widths, cells in SAMPLE:
        ws = book.add_sheet(name)
        for c, w in widths.items():
            ws.col(c).width = (w + 1) * 256 + 0x55
        for (r, c), v in cells.items():
            if v[0] == "t":
                ws.write(r, c, v[1])
            else:
                ws.write(r, c, v[1], xlwt.easyxf(num_format_str=v[2]))
    longtext = ("長い文字列abc" * 1000)[:9000]
    book.get_sheet(1).write(6, 0, longtext)
    path = os.path.join(WORK, "xlwt.xls")
    book.save(path)
    got = ours_as_formats(read_ours(path))
    for (name, _, cells), (gname, gcells) in zip(SAMPLE, got):
        want = dict(cells)
        if name == "Sheet2":
            want[(6, 0)] = ("t", longtext)
        if gname != name:
            fail("ours on xlwt: sheet %r" % gname)
        same_cells("ours on xlwt %s" % name, want, gcells)


LARGE_ROWS, LARGE_COLS = 42000, 12
LARGE_TEXT = ("漢字のテキストABC" * 2000)[:9000]  # 9,000 characters, 18,000 bytes as UTF-16


def check_large():
    """Over 7 MB: DIFAT sectors; and a text cell over 8,224 bytes in CONTINUE records."""
    rows, cols, longtext = LARGE_ROWS, LARGE_COLS, LARGE_TEXT
    path = os.path.join(WORK, "large.xls")
    spec = path + ".spec"
    with open(spec, "wb") as f:
        f.write(b"sheet\tBig\n")
        f.write(("t\t1\t0\t%s\n" % longtext).encode("cp932"))
        for r in range(1, rows):
            for c in range(cols):
                f.write(b"n\t%d\t%d\t%d\t0\t10\n" % (r + 1, c, r * 100 + c))
        f.write(b"t\t%d\t1\tlast\n" % (rows + 1))
    subprocess.run([TOOL, "write", path, "7", spec], check=True)
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        hdr = f.read(512)
    fat, difat = int.from_bytes(hdr[44:48], "little"), int.from_bytes(hdr[72:76], "little")
    if size <= 7 * 1024 * 1024 or fat <= 109 or difat < 1:
        fail("large: %d bytes, FAT %d, DIFAT %d" % (size, fat, difat))
    ole = olefile.OleFileIO(path)
    data = ole.openstream("Workbook").read()
    if len(data) != ole.get_size("Workbook") or len(data) < 7 * 1024 * 1024:
        fail("olefile: Workbook stream %d bytes" % len(data))
    ole.close()
    book = xlrd.open_workbook(path)
    s = book.sheet_by_index(0)
    if s.cell_value(0, 0) != longtext:
        fail("xlrd: long text has %d characters" % len(s.cell_value(0, 0)))
    if s.nrows != rows + 1 or s.cell_value(rows - 1, cols - 1) != (rows - 1) * 100 + cols - 1 \
            or s.cell_value(rows, 1) != "last":
        fail("xlrd: large sheet %d rows" % s.nrows)
    csv = os.path.join(WORK, "large.csv")
    subprocess.run(["ssconvert", "-O", "separator=; quoting-mode=never", "-T", "Gnumeric_stf:stf_assistant",
                    path, csv], check=True, capture_output=True)
    lines = open(csv, encoding="utf-8").read().split("\n")
    if lines[0].split(";")[0] != longtext or lines[rows - 1].split(";")[cols - 1] != str((rows - 1) * 100 + cols - 1) \
            or lines[rows].split(";")[1] != "last":
        fail("ssconvert: large sheet differs (%d lines)" % len(lines))
    ours = read_ours(path)
    cells = ours[0][1]
    if cells.get((0, 0)) != ("t", longtext) or cells.get((rows, 1)) != ("t", "last") \
            or len(cells) != 1 + (rows - 1) * cols + 1:
        fail("ours: large sheet has %d cells" % len(cells))
    return path, size, fat, difat


def main():
    os.makedirs(WORK, exist_ok=True)
    check_ours_by_peers(5)
    check_ours_by_peers(7)
    check_peer_written()
    large, size, fat, difat = check_large()
    check_soffice(large)
    print("excel_peer: large workbook %.1f MB, %d FAT and %d DIFAT sectors" % (size / 1e6, fat, difat))
    print("excel_peer: %s" % ("ok" if not FAILS else "%d failures" % len(FAILS)))
    sys.exit(1 if FAILS else 0)


if __name__ == "__main__":
    main()
