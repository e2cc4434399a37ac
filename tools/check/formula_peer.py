#!/usr/bin/python3
"""Outside checks of the formula translators.

1. Workbooks (BIFF5 and BIFF8) written through the XL_* layer hold one translated formula per
   row over fixed input cells, each with the cached value 999: ssconvert --recalc and
   LibreOffice give the value the formula stands for, and LibreOffice's formula text (fods) is
   the expected one.
2. Lotus 1-2-3 worksheets written through the record writers hold the same cases translated to
   Lotus formula bytes (formula mode 1, the rewrites); gnumeric reads them after the rewrite to
   1-2-3's plain layout below and ssconvert --recalc gives each case's value, except where
   gnumeric's Lotus reader is known to fall short (LOTUS_GNUMERIC_SHORT).
3. Formulas compiled by xlwt, LibreOffice (BIFF8) and ssconvert (BIFF5, BIFF8) decode to the
   expected LANPLAN bytes; a run of one relative formula down a column is included.

usage: formula_peer.py FORMULATOOL WORKDIR
"""
import csv
import html
import os
import re
import shutil
import subprocess
import sys

TOOL, WORK = sys.argv[1], sys.argv[2]

# LANPLAN 3 formula (notation of the tests), the value over A1=3 B1=4 C1=5 D1=2.5 E1="AB"
# (a tuple: any of them), and the formula LibreOffice shows for it (None: not compared).
CASES = [
    ("+ A1 + B1", 7, "of:=[.A1]+[.B1]"),
    ("+ A1 - B1 * C1", -17, "of:=[.A1]-[.B1]*[.C1]"),
    ("( A1 + B1 ) * C1", 35, "of:=([.A1]+[.B1])*[.C1]"),
    ("+ A1 ^ n:2", 9, "of:=[.A1]^2"),
    ("- A1", -3, "of:=-[.A1]"),
    ("+ n:2 ^ - n:1", 0.5, None),
    ("@01 ( A1:C1 )", 12, "of:=SUM([.A1:.C1])"),
    ("@02 ( A1:C1 )", 4, "of:=AVERAGE([.A1:.C1])"),
    ("@03 ( A1:D1 )", 5, None),
    ("@04 ( A1:D1 )", 2.5, None),
    ("@05 ( A1:E1 )", 4, None),
    ("@08 ( D1 , n:0 )", 3, "of:=ROUND([.D1];0)"),
    ("@08 ( n:1234 , n:2 )", 1200, "of:=ROUND(1234;-2)"),
    ("@07 ( D1 )", 2, "of:=ROUNDDOWN([.D1];0)"),
    ("@09 ( D1 )", 3, None),
    ("@80 ( - A1 )", 3, None),
    ("@86 ( n:16 )", 4, None),
    ("@19 ( C1 , A1 )", 2, None),
    ("@0B ( A1 > B1 , n:1 , n:2 )", 2, "of:=IF([.A1]>[.B1];1;2)"),
    ("@0D ( A1:C1 , n:2 , n:1 )", 4, "of:=INDEX([.A1:.C1];1;2)"),
    ("@0C ( n:4 , B1:C1 , n:2 )", 5, None),
    ("@26 ( \"ABCDE\" , n:2 , n:3 )", "BCD", None),
    ("@26 ( \"ABCDE\" , n:2 )", "BCDE", None),
    ("@29 ( E1 )", 2, None),
    ("+ E1 & \"CD\"", "ABCD", None),
    ("@0A", 3.14159265358979, None),
    ("@11 ( n:99 , n:1 , n:2 )", (36162, "1999/01/02"), None),  # ssconvert shows a date
    ("@1F ( n:100 , n:0.1 , n:2 )", 173.553719008264, "of:=PV(0.1;2;-100)"),
    ("@1A ( n:0.1 , A1:C1 )", 9.78963185574755, None),
    ("@84 ( n:1 )", 0, None),
    ("@85 ( n:0 )", 1, None),
    ("@87 ( n:0 )", 0, None),
    ("@81 ( n:0 ) + @82 ( n:0 ) + @83 ( n:0 )", 1, None),
    ("@28 ( D1 , n:1 )", "2.5", None),
    ("@27 ( \"12\" )", 12, None),
    ("@0E ( A1:C1 )", 0.816496580927726, None),
    ("@18 ( A1:C1 )", 1, None),
    ("+ A1 < = B1", ("TRUE", "1"), None),  # LibreOffice writes truth values as numbers
    ("+ A1 AND B1", ("TRUE", "1"), None),
    # LANPLAN ranks & below =; LibreOffice joins FALSE as 0.
    ("+ A1 & B1 = C1", ("3FALSE", "30"), "of:=[.A1]&([.B1]=[.C1])"),
]


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)


def same(got, want):
    if isinstance(want, tuple):
        return any(same(got, w) for w in want)
    if isinstance(want, str):
        return got.strip().upper() == want.upper()
    try:
        g = float(got)
    except ValueError:
        return False
    return abs(g - want) <= 1e-9 * max(1.0, abs(want))


def column_f(csv_path):
    with open(csv_path, newline="", encoding="utf-8", errors="replace") as f:
        rows = list(csv.reader(f))
    return [r[5] if len(r) > 5 else "" for r in rows[1:]]


def check_recalc(failures):
    cases = os.path.join(WORK, "cases.txt")
    with open(cases, "w") as f:
        f.write("\n".join(c[0] for c in CASES) + "\n")
    for flavour in (5, 7):
        xls = os.path.join(WORK, "recalc%d.xls" % flavour)
        p = run([TOOL, "write", xls, str(flavour), cases])
        results = [int(l.split()[1]) for l in p.stdout.decode().splitlines()]
        if p.returncode != 0 or any(r != 0 for r in results):
            failures.append("flavour %d: not every case translated: %s" % (flavour, results))
            continue
        outs = {}
        ss = os.path.join(WORK, "ss%d.csv" % flavour)
        if run(["ssconvert", "--recalc", xls, ss]).returncode == 0:
            outs["ssconvert"] = column_f(ss)
        else:
            failures.append("ssconvert could not read flavour %d" % flavour)
        lo = os.path.join(WORK, "lo%d" % flavour)
        run(["soffice", "--headless", "--convert-to", "csv", "--outdir", lo, xls])
        lo_csv = os.path.join(lo, "recalc%d.csv" % flavour)
        if os.path.exists(lo_csv):
            outs["LibreOffice"] = column_f(lo_csv)
        else:
            failures.append("LibreOffice wrote no CSV of flavour %d" % flavour)
        for who, col in outs.items():
            for i, (lp, want, _) in enumerate(CASES):
                got = col[i] if i < len(col) else ""
                if not same(got, want):
                    failures.append("%s, flavour %d: %s gives %r, not %r" % (who, flavour, lp, got, want))
        run(["soffice", "--headless", "--convert-to", "fods", "--outdir", lo, xls])
        fods = os.path.join(lo, "recalc%d.fods" % flavour)
        if not os.path.exists(fods):
            failures.append("LibreOffice wrote no fods of flavour %d" % flavour)
            continue
        text = open(fods, encoding="utf-8").read()
        formulas = [html.unescape(x) for x in re.findall(r'table:formula="([^"]*)"', text)]
        for i, (lp, _, want) in enumerate(CASES):
            if want is None:
                continue
            got = formulas[i] if i < len(formulas) else ""
            if got != want:
                failures.append("LibreOffice formula, flavour %d: %s shows %r, not %r" % (flavour, lp, got, want))


# Formulas written by outside programs: Excel text, the LANPLAN notation it decodes to.
WRITTEN = [
    ("A1+B1", "+ A1 + B1"),
    ("SUM(A1:C1)", "@01 ( A1:C1 )"),
    ("(A1+B1)*C1", "( A1 + B1 ) * C1"),
    ("ROUND(D1,1)", "@08 ( D1 , - n:1 )"),
    ("IF(A1>B1,1,0)", "@0B ( A1 > B1 , n:1 , n:0 )"),
    ("A1*2.5", "+ A1 * n:2.5"),
    ("A1*100000", "+ A1 * n:100000"),
    ("-A1", "- A1"),
    ("MAX(A1,B1,C1)", "@03 ( A1 , B1 , C1 )"),
    ("E1&\"\u6f22\u5b57\"", "+ E1 & \"\u6f22\u5b57\""),
]
KANJI_COLUMN = 9


def lanplan_hex(notation):
    p = run([TOOL, "hex", notation.encode("cp932")])
    return p.stdout.decode().strip()


def decoded(path):
    p = run([TOOL, "read", path])
    out = {}
    for line in p.stdout.decode("cp932", errors="replace").splitlines():
        r, c, v = line.split(" ", 2)
        out[(int(r), int(c))] = v
    return out


def check_written(failures):
    want = {(1, i): lanplan_hex(lp) for i, (_, lp) in enumerate(WRITTEN)}
    # A run of one relative formula down column L: rows 2-6 hold =A{r-1}+1.
    for r in range(1, 6):
        want[(r, 11)] = lanplan_hex("+ A%d + n:1" % r)
    books = {}
    try:
        import xlwt
        wb = xlwt.Workbook()
        ws = wb.add_sheet("F")
        for i, v in enumerate([3, 4, 5, 2.5, "AB"]):
            ws.write(0, i, v)
        for i, (f, _) in enumerate(WRITTEN):
            ws.write(1, i, xlwt.Formula(f))
        for r in range(1, 6):
            ws.write(r, 11, xlwt.Formula("A%d+1" % r))
        books["xlwt"] = os.path.join(WORK, "xlwt.xls")
        wb.save(books["xlwt"])
    except ImportError:
        failures.append("xlwt is not installed")
    src = os.path.join(WORK, "written.csv")
    with open(src, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f)
        w.writerow([3, 4, 5, 2.5, "AB"])
        for r in range(1, 6):
            row = ["=" + x for x, _ in WRITTEN] if r == 1 else [""] * len(WRITTEN)
            row += [""] * (11 - len(row)) + ["=A%d+1" % r]
            w.writerow(row)
    lo = os.path.join(WORK, "lo_written")
    run(["soffice", "--headless", "--infilter=CSV:44,34,76,1", "--convert-to", "xls:MS Excel 97",
         "--outdir", lo, src])
    if os.path.exists(os.path.join(lo, "written.xls")):
        books["LibreOffice BIFF8"] = os.path.join(lo, "written.xls")
    else:
        failures.append("LibreOffice wrote no workbook")
    for flt, name in (("excel_biff8", "ssconvert BIFF8"), ("excel_biff7", "ssconvert BIFF5")):
        out = os.path.join(WORK, "ss_%s.xls" % flt)
        if run(["ssconvert", "-T", "Gnumeric_Excel:" + flt, src, out]).returncode == 0:
            books[name] = out
        else:
            failures.append(name + " failed")
    for who, path in books.items():
        got = decoded(path)
        for key, hexes in want.items():
            # ssconvert's BIFF5 workbooks are not in code page 932: its kanji arrive as "?".
            if who == "ssconvert BIFF5" and key == (1, KANJI_COLUMN):
                continue
            if got.get(key) != hexes:
                failures.append("%s: cell %s decodes to %s, not %s" % (who, key, got.get(key), hexes))


# The worksheet variant differs from the plain 1-2-3 layout that gnumeric reads in: the BOF
# version word (0x0600-0x0602, plain 0x0406), a 0 byte after the cached value of a formula
# record (byte 13) and after the double of a number constant (its ninth byte), and count bytes:
# this variant gives one to every function of "any" count, plain 1-2-3 (as gnumeric reads it)
# only to the list and database functions. rewrite_plain() undoes exactly these; nothing else
# of our bytes changes.
OUR_COUNTED = {0x50, 0x51, 0x52, 0x53, 0x54, 0x58, 0x83, 0x84, 0x85, 0x86, 0x87, 0x46, 0x38,
               0x39, 0x3A, 0x49, 0x57, 0x88, 0x82, 0x68, 0x69, 0x6A, 0x4C, 0x30, 0x75, 0x8E,
               0x8F, 0x90, 0x93, 0x94, 0x95, 0x96, 0x99}
PLAIN_COUNTED = {0x30, 0x50, 0x51, 0x52, 0x53, 0x54, 0x57, 0x58,
                 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62}
FIXED_THREE = {0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62}


def plain_tokens(t):
    out = bytearray()
    i = 0
    while i < len(t):
        c = t[i]
        i += 1
        out.append(c)
        if c == 0x00:
            out += t[i:i + 8]
            i += 9
        elif c == 0x01:
            out += t[i:i + 4]
            i += 4
        elif c == 0x02:
            out += t[i:i + 8]
            i += 8
        elif c == 0x03:
            out += t[i:]
            break
        elif c == 0x05:
            out += t[i:i + 2]
            i += 2
        elif c == 0x06:
            end = t.index(0, i)
            out += t[i:end + 1]
            i = end + 1
        else:
            count = None
            if c in OUR_COUNTED:
                count = t[i]
                i += 1
            elif c in FIXED_THREE:
                count = 3
            if c in PLAIN_COUNTED:
                out.append(count)
    return bytes(out)


def rewrite_plain(data):
    out = bytearray()
    p = 0
    while p + 4 <= len(data):
        op, n = data[p] | data[p + 1] << 8, data[p + 2] | data[p + 3] << 8
        body = data[p + 4:p + 4 + n]
        p += 4 + n
        if op == 0x00:
            body = b"\x06\x04"
        elif op == 0x10:
            tokens = plain_tokens(body[16:])
            body = body[:13] + bytes([len(tokens) & 0xFF, len(tokens) >> 8]) + tokens
        out += bytes([op & 0xFF, op >> 8, len(body) & 0xFF, len(body) >> 8]) + body
    return bytes(out)


def shift_rows(notation, by):
    return re.sub(r'(?<![\w:@"])([A-Z]{1,2})(\d+)', lambda m: m.group(1) + str(int(m.group(2)) + by),
                  notation)


# Cases whose value in gnumeric is not the LANPLAN one, with the reason (each checked by hand
# against the bytes written; none is a fault of the translation):
LOTUS_GNUMERIC_SHORT = {
    "@05 ( A1:E1 )": "1-2-3's @COUNT counts labels too (gnumeric follows 1-2-3): 5",
    "@0D ( A1:C1 , n:2 , n:1 )": "gnumeric passes @INDEX's 0-based column and row offsets to "
                                 "INDEX unchanged",
    "@0C ( n:4 , B1:C1 , n:2 )": "gnumeric passes @VLOOKUP's 0-based column offset unchanged",
    "@26 ( \"ABCDE\" , n:2 , n:3 )": "gnumeric passes @MID's 0-based start unchanged",
    "@26 ( \"ABCDE\" , n:2 )": "gnumeric passes @MID's 0-based start unchanged",
    "@28 ( D1 , n:1 )": "the rewrite writes @STRING(a, 0), every argument after the first "
                        "dropped: 1-2-3 gives 3 as well",
    "@18 ( A1:C1 )": "gnumeric does not know @PURECOUNT and @PURESTD (codes 0x84, 0x87)",
}


def check_lotus(failures):
    base = len(CASES) + 2
    cases = os.path.join(WORK, "lotus_cases.txt")
    with open(cases, "w") as f:
        f.write("\n".join(shift_rows(c[0], base) for c in CASES) + "\n")
    wk = os.path.join(WORK, "recalc.wj2")
    p = run([TOOL, "wk", wk, str(base), cases])
    results = [int(l.split()[1]) for l in p.stdout.decode().splitlines()]
    if p.returncode != 0 or len(results) != len(CASES):
        failures.append("Lotus worksheet not written: %s" % p.stderr.decode())
        return
    plain = os.path.join(WORK, "recalc_plain.wk1")
    with open(wk, "rb") as f, open(plain, "wb") as g:
        g.write(rewrite_plain(f.read()))
    out = os.path.join(WORK, "lotus.csv")
    if run(["ssconvert", "--recalc", plain, out]).returncode != 0:
        failures.append("ssconvert could not read the Lotus worksheet")
        return
    with open(out, newline="", encoding="utf-8", errors="replace") as f:
        rows = list(csv.reader(f))
    for i, (lp, want, _) in enumerate(CASES):
        got = rows[i][0] if i < len(rows) and rows[i] else ""
        if results[i] != 0:
            failures.append("Lotus: %s not translated (%d)" % (lp, results[i]))
        elif lp in LOTUS_GNUMERIC_SHORT:
            print("noted: Lotus %s gives %r in gnumeric: %s" % (lp, got, LOTUS_GNUMERIC_SHORT[lp]))
        elif not same(got, want):
            failures.append("gnumeric, Lotus: %s gives %r, not %r" % (lp, got, want))


def main():
    for prog in ("ssconvert", "soffice"):
        if not shutil.which(prog):
            print("skipped: %s missing" % prog)
            return 77
    os.makedirs(WORK, exist_ok=True)
    failures = []
    check_recalc(failures)
    check_lotus(failures)
    check_written(failures)
    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
