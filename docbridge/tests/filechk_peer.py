#!/usr/bin/python3
"""The file checks on files of outside writers: workbooks from gnumeric's ssconvert and
python3-xlwt, a Word document from LibreOffice, copies of it patched with python3-olefile.

usage: filechk_peer.py DOCBRIDGE_FILECHK WORKDIR
"""
import os
import shutil
import struct
import subprocess
import sys


def skip(why):
    print("filechk_peer: %s; skipped" % why)
    sys.exit(77)


def main():
    tool, work = sys.argv[1], sys.argv[2]
    try:
        import olefile
        import xlwt
    except ImportError:
        skip("python3-olefile or python3-xlwt is not installed (tools/setup installs them)")
    for prog in ("ssconvert", "soffice"):
        if not shutil.which(prog):
            skip(prog + " is not installed")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    p = lambda n: os.path.join(work, n)
    with open(p("t.csv"), "w") as f:
        f.write("name,count\napple,3\n")
    for fmt, name in (("excel_biff8", "ss8.xls"), ("excel_biff7", "ss7.xls")):
        subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:" + fmt, p("t.csv"), p(name)],
                       check=True, capture_output=True)
    wb = xlwt.Workbook()
    wb.add_sheet("S").write(0, 0, "x")
    wb.save(p("xlwt.xls"))
    with open(p("bof4.xls"), "wb") as f:
        f.write(struct.pack("<HHHH", 0x0409, 6, 0x0400, 0x10) + b"\0\0")
    with open(p("bof0.xls"), "wb") as f:
        f.write(struct.pack("<HHHH", 0x0209, 4, 0, 0x10))
    with open(p("plain.txt"), "wb") as f:
        f.write(b"no BOF record here\n")
    with open(p("t.txt"), "w") as f:
        f.write("hello from a document\n")
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + p("lo-profile"),
                    "--convert-to", "doc:MS Word 97", "--outdir", work, p("t.txt")],
                   check=True, capture_output=True, timeout=300)
    for name, ident, enc in (("w97.doc", 0xA697, False), ("enc.doc", None, True)):
        shutil.copy(p("t.doc"), p(name))
        ole = olefile.OleFileIO(p(name), write_mode=True)
        data = bytearray(ole.openstream("WordDocument").read())
        if ident is not None:
            data[0:2] = struct.pack("<H", ident)
        if enc:
            data[11] |= 0x01
        ole.write_stream("WordDocument", bytes(data))
        ole.close()
    with open(p("w6.doc"), "wb") as f:
        f.write(struct.pack("<H", 0xA694) + b"\0" * 30)

    want = {  # excel class, word class
        "ss8.xls": (4, 1), "xlwt.xls": (4, 1), "ss7.xls": (3, 1), "bof4.xls": (1, 1),
        "bof0.xls": (2, 1), "plain.txt": (0, 1), "t.doc": (0, 5), "w97.doc": (0, 4),
        "enc.doc": (0, 10), "w6.doc": (0, 3),
    }
    out = subprocess.run([tool] + [p(n) for n in want], check=True, capture_output=True, text=True).stdout
    bad = 0
    for line, name in zip(out.splitlines(), want):
        e, w, _ = line.split(" ", 2)
        got = (int(e), int(w))
        if got != want[name]:
            print("%s: got %s, want %s" % (name, got, want[name]))
            bad += 1
    print("filechk_peer: %d files, %d wrong" % (len(want), bad))
    return 1 if bad else 0


sys.exit(main())
