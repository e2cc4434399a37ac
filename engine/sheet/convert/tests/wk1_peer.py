#!/usr/bin/env python3
"""gnumeric's ssconvert reads a worksheet as written against expected rows.

    wk1_peer.py FILE EXPECTED      EXPECTED: one row a line, fields between | (code page 932)
Exit 77 when ssconvert is missing. The Japanese release's version word {0-2, 6} is known
to no outside reader: it is rewritten to release 2's {6, 4} in a copy, every other byte
left as written. gnumeric takes label bytes as code page 850; they go back to bytes and
are read as CP932.
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile


def main(argv):
    path, want_path = argv
    tool = shutil.which("ssconvert")
    if not tool:
        print("SKIP: ssconvert is not installed")
        return 77
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[:4] != b"\x00\x00\x02\x00" or data[5] != 6 or data[4] > 2:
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
    rows = [[c.encode("cp850").decode("cp932") for c in row] for row in csv.reader(io.StringIO(text))]
    while rows and not any(rows[-1]):
        rows.pop()
    with open(want_path, encoding="cp932") as f:
        want = [line.rstrip("\n").split("|") for line in f]
    width = max([len(r) for r in rows + want] or [0])
    rows = [r + [""] * (width - len(r)) for r in rows]
    want = [w + [""] * (width - len(w)) for w in want]
    bad = 0
    for i in range(max(len(rows), len(want))):
        g = rows[i] if i < len(rows) else None
        w = want[i] if i < len(want) else None
        if g != w:
            print("row %d: got %r, want %r" % (i + 1, g, w))
            bad = 1
    return bad


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
