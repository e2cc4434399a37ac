#!/usr/bin/env python3
"""Opens every picture the tool screen tests listed in <build>/screenshots/tools_pictures.txt
with PIL: each must have the window's size and show more than one colour.

usage: pictures_peer.py BUILDDIR
"""
import os
import sys

try:
    from PIL import Image
except ImportError:
    Image = None


def main(argv):
    shots = os.path.join(argv[0], "screenshots")
    listing = os.path.join(shots, "tools_pictures.txt")
    if Image is None or not os.path.exists(listing):
        print("pictures_peer: nothing to read (no PIL or the screen tests did not run)")
        return 77
    seen = 0
    for line in open(listing):
        name, w, h = line.split()
        img = Image.open(os.path.join(shots, name))
        if img.size != (int(w), int(h)):
            print("pictures_peer: %s is %s, the window %sx%s" % (name, img.size, w, h))
            return 1
        lo, hi = img.convert("L").getextrema()
        if lo == hi:
            print("pictures_peer: %s is blank" % name)
            return 1
        seen += 1
    if seen == 0:
        print("pictures_peer: no pictures listed")
        return 1
    print("pictures_peer: %d pictures" % seen)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
