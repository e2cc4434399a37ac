#!/usr/bin/env python3
"""Outside reads of the dBASE III and Lotus 1-2-3 files the converters write.

  flat_peer.py dbf FILE EXPECTED [DATE]   python3-dbfread (cp932) against the expected fields
                                          and, given as YYYY-MM-DD, the header's date
  flat_peer.py wk1 FILE EXPECTED   gnumeric's ssconvert against the expected cells
  flat_peer.py cobol FILE RECLEN COPYBOOK EXPECTED
                                   a GnuCOBOL program (cobc) built over the copybook reads
                                   the fixed-length records and shows every field
  flat_peer.py text RECORDS RECLEN trim|keep FILE
                                   iconv (IBM037 to CP932) of the EBCDIC records, one line
                                   each (trailing blanks cut with trim), CR LF, against FILE
                                   with cmp
  flat_peer.py dos RECORDS FILE    cmp of the records and FILE

EXPECTED is CP932 text, one line per row, cells separated by tabs. For dbf the first line
holds the field descriptions NAME:TYPE:LENGTH:DECIMALS; for cobol a row holds the copybook's
fields in order (text without its trailing blanks, numbers compared by value). Exit 0 equal, 1 different, 77 when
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
    # No outside reader knows the Japanese release's version word {0-2, 6}: LibreOffice's
    # Lotus filter and libwps (LibreOffice's second Lotus filter, wks2csv) refuse the file,
    # gnumeric hands it to its release-3 reader, which gives one #VALUE! cell. LibreOffice
    # also reads a number record as 13 bytes whatever its length says, so our 14-byte ones
    # put it out of step even with release 2's word. Gnumeric reads records by their length:
    # it gets release 2's word and every byte after it exactly as written.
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


COBOL_PROGRAM = """       IDENTIFICATION DIVISION.
       PROGRAM-ID. FLATPEER.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT DATA-FILE ASSIGN TO DATA-PATH
               ORGANIZATION IS SEQUENTIAL.
       DATA DIVISION.
       FILE SECTION.
       FD DATA-FILE RECORD CONTAINS {reclen} CHARACTERS.
       COPY "{copybook}".
       WORKING-STORAGE SECTION.
       01 DATA-PATH PIC X(1024) VALUE "{data}".
       01 AT-END PIC X VALUE "N".
       01 SHOWN PIC -(18)9.9(6).
       PROCEDURE DIVISION.
           OPEN INPUT DATA-FILE
           PERFORM UNTIL AT-END = "Y"
               READ DATA-FILE
                   AT END MOVE "Y" TO AT-END
                   NOT AT END
{shows}
                       DISPLAY "--"
               END-READ
           END-PERFORM
           CLOSE DATA-FILE
           STOP RUN.
"""


def copybook_fields(path):
    """(name, numeric) of each elementary item of the copybook but FILLER."""
    fields = []
    with open(path) as f:
        for line in f:
            words = line.replace(".", " ").split()
            if len(words) < 4 or words[2].upper() != "PIC" or words[1].upper() == "FILLER":
                continue
            fields.append((words[1], "9" in words[3]))
    return fields


def cobol(path, reclen, copybook, want_path):
    tool = shutil.which("cobc")
    if not tool:
        print("SKIP: cobc (GnuCOBOL) is not installed (tools/setup installs it)")
        return 77
    shows = []
    for name, numeric in copybook_fields(copybook):
        if numeric:
            shows.append(f"                       MOVE {name} TO SHOWN")
            shows.append("                       DISPLAY SHOWN")
        else:
            shows.append(f"                       DISPLAY {name}")
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "flatpeer.cob")
        exe = os.path.join(tmp, "flatpeer")
        with open(src, "w") as f:
            f.write(COBOL_PROGRAM.format(reclen=int(reclen), copybook=os.path.abspath(copybook),
                                         data=os.path.abspath(path), shows="\n".join(shows)))
        # Binary items big-endian in the fewest bytes their digits need, never truncated:
        # the office computer's binary fields as they are.
        r = subprocess.run([tool, "-x", "-free", "-fbinary-size=1--8", "-fnotrunc", "-o", exe, src],
                           capture_output=True, text=True)
        if r.returncode != 0:
            print("cobc failed:", r.stdout, r.stderr)
            return 1
        r = subprocess.run([exe], capture_output=True)
        if r.returncode != 0:
            print("the program failed:", r.stderr)
            return 1
    rows, row = [], []
    for line in r.stdout.decode("cp932").split("\n"):
        line = line.rstrip("\r")
        if line == "--":
            rows.append(row)
            row = []
        else:
            row.append(line)
    want = [[c.rstrip() for c in w] for w in expected(want_path)]
    got = [[c.strip() for c in g] for g in rows]
    return compare(got, want)


def iconv_text(records, reclen, how, path):
    if not shutil.which("iconv") or not shutil.which("cmp"):
        print("SKIP: iconv or cmp is not installed")
        return 77
    r = subprocess.run(["iconv", "-f", "IBM037", "-t", "CP932", records], capture_output=True)
    if r.returncode != 0:
        print("iconv failed:", r.stderr)
        return 1
    text, n = r.stdout, int(reclen)
    if len(text) % n:
        print("iconv gave %d bytes, not whole records of %d" % (len(text), n))
        return 1
    lines = [text[i:i + n] for i in range(0, len(text), n)]
    if how == "trim":
        lines = [line.rstrip(b" ") for line in lines]
    with tempfile.TemporaryDirectory() as tmp:
        want = os.path.join(tmp, "want.txt")
        with open(want, "wb") as f:
            f.write(b"".join(line + b"\r\n" for line in lines))
        return cmp(want, path)


def cmp(a, b):
    if not shutil.which("cmp"):
        print("SKIP: cmp is not installed")
        return 77
    return 0 if subprocess.run(["cmp", a, b]).returncode == 0 else 1


def main():
    a = sys.argv[1:]
    if len(a) == 4 and a[0] == "dbf":
        return dbf(a[1], a[2], a[3])
    if len(a) == 3 and a[0] in ("dbf", "wk1"):
        return (dbf if a[0] == "dbf" else wk1)(a[1], a[2])
    if len(a) == 5 and a[0] == "cobol":
        return cobol(*a[1:])
    if len(a) == 5 and a[0] == "text":
        return iconv_text(*a[1:])
    if len(a) == 3 and a[0] == "dos":
        return cmp(a[1], a[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
