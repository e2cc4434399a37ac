#!/usr/bin/env python3
"""Reads what the progress tests left in <build>/run-peer as an outside program would:
the exported CSV with Python's csv module (every record, in order, each its own number),
and every screenshot named in pictures.txt with PIL (the window's size, not one colour).

usage: progress_peer.py BUILDDIR
"""
import csv
import os
import sys

try:
    from PIL import Image
except ImportError:  # the screenshots are then left unread
    Image = None


def main(argv):
    build = argv[0]
    peer = os.path.join(build, "run-peer")
    count_file = os.path.join(peer, "export.count")
    if not os.path.exists(count_file):
        print("progress_peer: no export.count (the Windows run tests did not run)")
        return 77
    expected = int(open(count_file).read().split()[0])
    with open(os.path.join(peer, "export.csv"), newline="", encoding="cp932") as f:
        rows = list(csv.reader(f))
    if len(rows) != expected:
        print("progress_peer: %d rows, %d expected" % (len(rows), expected))
        return 1
    for i, row in enumerate(rows, 1):
        if len(row) != 1 or row[0].strip() != "%010d" % i:
            print("progress_peer: row %d is %r" % (i, row))
            return 1
    seen = 0
    if Image is not None:
        for line in open(os.path.join(peer, "pictures.txt")):
            name, w, h = line.split()
            path = os.path.join(build, "screenshots", name)
            img = Image.open(path)
            if img.size != (int(w), int(h)):
                print("progress_peer: %s is %s, the window %sx%s" % (name, img.size, w, h))
                return 1
            lo, hi = img.convert("L").getextrema()
            if lo == hi:
                print("progress_peer: %s is blank" % name)
                return 1
            seen += 1
    print("progress_peer: %d records read back, %d pictures" % (expected, seen))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
