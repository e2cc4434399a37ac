#!/usr/bin/env python3
"""Opens pictures with PIL: each must be a PNG of the size listed (the window's) and not of
one colour.

    pictures_peer.py FOLDER LIST     LIST: lines "NAME WIDTH HEIGHT" of pictures in FOLDER
    pictures_peer.py FOLDER          every *.png of FOLDER, any size of at least 16 x 16

Exit code 0 when every picture holds, 1 when one does not, 77 without PIL.
"""
import glob
import os
import sys

try:
    from PIL import Image
except ImportError:
    print("pictures_peer: no PIL (python3-pil)")
    sys.exit(77)


def main(argv):
    if len(argv) not in (1, 2):
        sys.stderr.write(__doc__)
        return 2
    folder = argv[0]
    if len(argv) == 2:
        with open(argv[1]) as f:
            wanted = [(n, (int(w), int(h))) for n, w, h in (line.split() for line in f if line.strip())]
    else:
        wanted = [(os.path.basename(p), None) for p in sorted(glob.glob(os.path.join(folder, "*.png")))]
    if not wanted:
        print("pictures_peer: no pictures in %s" % folder)
        return 1
    status = 0
    for name, size in wanted:
        try:
            img = Image.open(os.path.join(folder, name))
            img.load()
        except OSError as e:
            print("pictures_peer: %s: %s" % (name, e))
            status = 1
            continue
        if img.format != "PNG" or (size and img.size != size) or min(img.size) < 16:
            print("pictures_peer: %s is a %s of %s, the window %s" % (name, img.format, img.size, size))
            status = 1
        elif all(lo == hi for lo, hi in img.convert("RGB").getextrema()):
            print("pictures_peer: %s is blank" % name)
            status = 1
    print("pictures_peer: %d pictures opened%s" % (len(wanted), "" if status == 0 else ", some not as they should be"))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
