#!/usr/bin/python3
"""Workbooks written by outside programs, for the Excel-to-LANPLAN converter.

xl_in_peer.py make DIR    writes DIR/lo.xls (LibreOffice, from a .fods written here),
                          DIR/ss8.xls and DIR/ss5.xls (ssconvert, BIFF8 and BIFF5 from the
                          LibreOffice workbook) and DIR/xlwt.xls (python3-xlwt)
xl_in_peer.py check DIR MKPLAN   compares each DIR/NAME.vV.txt (tools/mkplan read of the LANPLAN file
                          made from DIR/NAME.xls, version V) with what the workbook holds
xl_in_peer.py back DIR    compares each DIR/NAME.vV.back.xls (that LANPLAN file out to a
                          workbook again) with DIR/NAME.xls: every cell's value as ssconvert
                          --recalc gives it (formulas by their values: the LANPLAN writer
                          stores no result, so only a formula gives them), and the borders by
                          xlrd, each style as the line it became (LANPLAN 5: thin, medium or
                          dashed; LANPLAN 3: thin)

The sheet: a kanji text and numbers, a column of one relative formula filled down (LibreOffice
stores it as a shared formula), a formula over two cells, and every border style under a row
of numbers. Exit 0 all well, 1 a mismatch, 77 a writer missing.
"""
import os
import shutil
import subprocess
import sys

KANJI = "\u58f2\u4e0a"  # 売上
# Border styles 1-7 (thin, medium, dashed, dotted, thick, double, hair) under A7:G7 and the
# LANPLAN line kinds each becomes: LANPLAN 5 by the style, LANPLAN 3 always 1.
STYLES = [1, 2, 3, 4, 5, 6, 7]
LINE5 = {1: 1, 2: 2, 3: 3, 4: 3, 5: 2, 6: 1, 7: 3}
# ODF borders that LibreOffice writes as those styles.
ODF = {1: "0.74pt solid #000000", 2: "1.76pt solid #000000", 3: "0.74pt dashed #000000",
       4: "0.74pt dotted #000000", 5: "2.49pt solid #000000", 6: "2.6pt double #000000",
       7: "0.05pt solid #000000"}


def fods(path):
    styles = "".join(
        '<style:style style:name="b%d" style:family="table-cell"><style:table-cell-properties '
        'fo:border-bottom="%s"/></style:style>' % (s, ODF[s]) for s in STYLES)
    def num(v, style=None):
        st = ' table:style-name="%s"' % style if style else ""
        return '<table:table-cell%s office:value-type="float" office:value="%s"/>' % (st, v)
    rows = []
    rows.append('<table:table-row><table:table-cell office:value-type="string"><text:p>%s</text:p>'
                '</table:table-cell>%s%s</table:table-row>' % (KANJI, num(1.5), num(2)))
    for r in range(2, 6):
        extra = ('<table:table-cell table:formula="of:=[.B1]+[.C1]" office:value-type="float" '
                 'office:value="3.5"/>' if r == 2 else "")
        rows.append('<table:table-row>%s<table:table-cell table:formula="of:=[.A%d]*2" '
                    'office:value-type="float" office:value="%d"/>%s</table:table-row>'
                    % (num(r - 1), r, 2 * (r - 1), extra))
    rows.append('<table:table-row><table:table-cell/></table:table-row>')
    rows.append("<table:table-row>%s</table:table-row>" % "".join(num(s, "b%d" % s) for s in STYLES))
    doc = ('<?xml version="1.0" encoding="UTF-8"?>'
           '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
           'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
           'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
           'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
           'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
           'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
           'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
           '<office:automatic-styles>%s</office:automatic-styles><office:body><office:spreadsheet>'
           '<table:table table:name="S">%s</table:table></office:spreadsheet></office:body>'
           '</office:document>' % (styles, "".join(rows)))
    with open(path, "w", encoding="utf-8") as f:
        f.write(doc)


def make(d):
    for prog in ("ssconvert", "soffice"):
        if not shutil.which(prog):
            print("xl_in_peer: %s is not installed; skipped" % prog)
            return 77
    try:
        import xlwt
    except ImportError:
        print("xl_in_peer: python3-xlwt is not installed; skipped")
        return 77
    src = os.path.join(d, "lo.fods")
    fods(src)
    profile = "file://" + os.path.join(d, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                    "xls:MS Excel 97", "--outdir", d, src], capture_output=True, timeout=300)
    shutil.rmtree(os.path.join(d, "profile"), ignore_errors=True)
    if not os.path.exists(os.path.join(d, "lo.xls")):
        print("LibreOffice wrote no workbook")
        return 1
    for flt, name in (("excel_biff8", "ss8.xls"), ("excel_biff7", "ss5.xls")):
        p = subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:" + flt, os.path.join(d, "lo.xls"),
                            os.path.join(d, name)], capture_output=True)
        if p.returncode != 0:
            print("ssconvert %s failed" % flt)
            return 1
    wb = xlwt.Workbook(encoding="cp932")
    ws = wb.add_sheet("S")
    ws.write(0, 0, KANJI)
    ws.write(0, 1, 1.5)
    ws.write(0, 2, 2)
    for r in range(1, 5):
        ws.write(r, 0, r)
        ws.write(r, 1, xlwt.Formula("A%d*2" % (r + 1)))
    ws.write(1, 2, xlwt.Formula("B1+C1"))
    for i, s in enumerate(STYLES):
        st = xlwt.XFStyle()
        st.borders.bottom = s
        ws.write(6, i, i + 1, st)
    wb.save(os.path.join(d, "xlwt.xls"))
    return 0


def expected(version, who):
    """The lines tools/mkplan read gives, formulas as their LANPLAN text."""
    text = KANJI
    lines = ['A1 text="%s"' % text, "B1 number=1.5", "C1 number=2.0"]
    for r in range(2, 6):
        lines.append("A%d number=%s" % (r, float(r - 1)))
        lines.append("B%d formula=+A%d*2" % (r, r))
        if r == 2:
            lines.append("C2 formula=+B1+C1")
    for i, s in enumerate(STYLES):
        kind = LINE5[s] if version == 5 else 1
        lines.append("%s7 number=%s bottom=%d" % (chr(ord("A") + i), float(i + 1), kind))
    return lines


MKPLAN = None


def encoded(line, version):
    """A formula line with its LANPLAN bytes as tools/mkplan encodes the text (the stored
    result the converter writes: 0 and a one-blank text)."""
    if " formula=" not in line:
        return line
    name, text = line.split(" formula=", 1)
    out = os.path.join(WORK, "f.lp")
    p = subprocess.run([sys.executable, MKPLAN, "-e",
                        'version %d; cell %s formula="%s" rtext=" "' % (version, name, text), out],
                       capture_output=True)
    if p.returncode != 0:
        return line + " (mkplan: %s)" % p.stderr.decode().strip()
    p = subprocess.run([sys.executable, MKPLAN, "read", out], capture_output=True)
    return p.stdout.decode("utf-8").strip()


def check(d):
    failures = []
    seen = 0
    for name in sorted(os.listdir(d)):
        if not name.endswith(".txt"):
            continue
        who, v = name[:-4].split(".v")
        with open(os.path.join(d, name), encoding="utf-8", errors="replace") as f:
            got = [l.rstrip("\n") for l in f if l.strip()]
        want = [encoded(w, int(v)) for w in expected(int(v), who)]
        seen += 1
        if got != want:
            failures.append("%s LANPLAN %s:\n  got  %s\n  want %s" % (who, v, got, want))
    if seen == 0:
        failures.append("no sheets read")
    for f in failures:
        print(f)
    return 1 if failures else 0


def recalculated(path):
    """The cells of the first sheet as ssconvert --recalc gives them: {(row, col): text}."""
    import csv
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.csv")
        p = subprocess.run(["ssconvert", "--recalc", path, out], capture_output=True)
        if p.returncode != 0 or not os.path.exists(out):
            raise ValueError("ssconvert: %s" % p.stderr.decode(errors="replace").strip())
        with open(out, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
    return {(r, c): v for r, row in enumerate(rows) for c, v in enumerate(row) if v.strip()}


def borders(path):
    """{(row, col): (top, left, bottom, right)} of the first sheet's cells with a border. A
    workbook xlrd refuses (ssconvert's BIFF5: xlrd stops in its EXTERNSHEET) is read by xlrd
    from the BIFF8 copy ssconvert makes of it."""
    import tempfile
    import xlrd
    try:
        book = xlrd.open_workbook(path, formatting_info=True)
    except UnicodeDecodeError:
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "biff8.xls")
            p = subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", path, copy],
                               capture_output=True)
            if p.returncode != 0:
                raise ValueError("ssconvert: %s" % p.stderr.decode(errors="replace").strip())
            book = xlrd.open_workbook(copy, formatting_info=True)
    sheet = book.sheet_by_index(0)
    out = {}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            b = book.xf_list[sheet.cell_xf_index(r, c)].border
            sides = (b.top_line_style, b.left_line_style, b.bottom_line_style, b.right_line_style)
            if any(sides):
                out[(r, c)] = sides
    return out


def same_value(a, b):
    try:
        return float(a) == float(b)
    except ValueError:
        return a == b


def back(d):
    failures, seen = [], 0
    for name in sorted(os.listdir(d)):
        if not name.endswith(".back.xls"):
            continue
        who, v = name[:-len(".back.xls")].split(".v")
        src, out = os.path.join(d, who + ".xls"), os.path.join(d, name)
        seen += 1
        try:
            want, got = recalculated(src), recalculated(out)
            if who == "ss5":
                # ssconvert writes its BIFF5 text in code page 1200 (the UTF-16 bytes in the
                # LABEL record), which gnumeric itself reads back as those bytes one by one;
                # the text it was given is the .fods's.
                want[(0, 0)] = KANJI
            wb, gb = borders(src), borders(out)
        except Exception as e:  # a reader that refuses a workbook
            failures.append("%s: %s" % (name, e))
            continue
        if set(got) != set(want) or any(not same_value(got[k], want[k]) for k in want):
            failures.append("%s: values %s, the source %s" % (name, sorted(got.items()),
                                                             sorted(want.items())))
        # Each source border as the LANPLAN line it became, and that line's style.
        expect = {k: tuple((LINE5[s] if int(v) == 5 else 1) if s else 0 for s in sides)
                  for k, sides in wb.items()}
        if gb != expect:
            failures.append("%s: borders %s, want %s" % (name, sorted(gb.items()), sorted(expect.items())))
    if seen == 0:
        failures.append("no workbooks written back")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "make":
        sys.exit(make(sys.argv[2]))
    if sys.argv[1] == "back":
        sys.exit(back(sys.argv[2]))
    MKPLAN = sys.argv[3]
    WORK = sys.argv[2]
    sys.exit(check(sys.argv[2]))
