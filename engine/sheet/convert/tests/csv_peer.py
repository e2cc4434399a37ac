#!/usr/bin/env python3
"""Python's csv module reads a CSV file as written (code page 932) against expected rows.

    csv_peer.py FILE SEPARATOR EXPECTED    SEPARATOR "comma" or "tab"; EXPECTED holds one
                                           row a line, fields between | (code page 932)
A trailing 0x1A end mark is dropped before reading; every line must end with CR LF.
"""
import csv
import io
import sys


def main(argv):
    path, sep, want_path = argv
    with open(path, "rb") as f:
        data = f.read()
    if data.endswith(b"\x1a"):
        data = data[:-1]
    if data and not data.endswith(b"\r\n"):
        print("the last line has no CR LF")
        return 1
    text = data.decode("cp932")
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter="," if sep == "comma" else "\t"))
    with open(want_path, encoding="cp932") as f:
        want = [line.rstrip("\n").split("|") if line.strip("\n") else [] for line in f]
    if rows != want:
        for i in range(max(len(rows), len(want))):
            g = rows[i] if i < len(rows) else None
            w = want[i] if i < len(want) else None
            if g != w:
                print("row %d: got %r, want %r" % (i + 1, g, w))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
