#!/usr/bin/env python3
"""Opens the screenshots of the input, options, special options, machine-type, floppy-controller type
and macro wizard screens with PIL: each is
a whole PNG of a window's size with more than one colour."""
import os
import sys

from PIL import Image

NAMES = ["inputbox-5000-5002.png", "textinput-82100006.png", "options-101.png",
         "spopt-134.png", "spopt-135.png", "prminput-131.png",
         "machtype-136.png", "fdctype-138.png", "macrowiz-126.png", "macrowiz-127.png", "macrowiz-130.png"]


def main(folder):
    bad = 0
    for name in NAMES:
        path = os.path.join(folder, name)
        try:
            with Image.open(path) as im:
                im.verify()
            with Image.open(path) as im:
                im.load()
                colours = im.convert("RGB").getcolors(maxcolors=1 << 16)
                ok = im.format == "PNG" and im.width >= 200 and im.height >= 100 and (
                    colours is None or len(colours) > 1)
        except OSError as e:
            print(f"{name}: {e}")
            ok = False
        if not ok:
            print(f"{name}: not a whole screenshot")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
