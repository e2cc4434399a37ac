#!/usr/bin/env python3
"""Outside reader of the MACINFO.SAV we write: Python's configparser reads its [MACINFO]
section and the csv module its rows, after a newer master list was merged in.

    macinfo_peer.py HFS_TOOL
"""
import configparser
import csv
import os
import subprocess
import sys
import tempfile


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "MACINFO.MNU"), "wb") as f:
            f.write(b"[MACINFO]\r\nmacInfoVer=5\r\nautoExt=doc,xls,xlw\r\n"
                    b"1,1,txt,TEXT,ttxt,Plain text,Text\r\n"
                    b"1,1,pdf,PDF ,CARO,Acrobat,\r\n"
                    + "1,1,jtd,JXW ,JUST,一太郎文書,\r\n".encode("cp932"))
        with open(os.path.join(d, "MACINFO.SAV"), "wb") as f:
            f.write(b"[MACINFO]\r\nmacInfoVer=4\r\nautoExt=doc\r\n1,0,TXT,TEXT,ttxt,My text,\r\n")
        r = subprocess.run([tool, "--macinfo", d], capture_output=True)
        if r.returncode != 0:
            print("hfs_tool failed:", r.stdout, r.stderr)
            return 1
        with open(os.path.join(d, "MACINFO.SAV"), "rb") as f:
            raw = f.read()
        text = raw.decode("cp932")
        ini = configparser.ConfigParser(delimiters=("=",), allow_no_value=True, strict=False, interpolation=None)
        ini.read_string(text)
        faults = []
        if ini.get("MACINFO", "macInfoVer") != "5":
            faults.append("macInfoVer is %r" % ini.get("MACINFO", "macInfoVer"))
        if ini.get("MACINFO", "autoExt") != "doc,xls,xlw":
            faults.append("autoExt is %r" % ini.get("MACINFO", "autoExt"))
        rows = [row for row in csv.reader(text.splitlines()) if row and row[0] in ("0", "1")]
        got = [(r[2].strip(), r[3].strip(), r[4].strip(), r[5]) for r in rows]
        want = [("TXT", "TEXT", "ttxt", "My text"), ("pdf", "PDF", "CARO", "Acrobat"),
                ("jtd", "JXW", "JUST", "一太郎文書")]
        if got != want:
            faults.append("rows %r" % got)
        if any(len(r) != 7 for r in rows):
            faults.append("rows of another field count: %r" % rows)
        for fault in faults:
            print("FAIL:", fault)
        if faults:
            return 1
        print("ok")
        return 0


if __name__ == "__main__":
    sys.exit(main())
