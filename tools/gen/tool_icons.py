#!/usr/bin/env python3
"""The icons of the diskette tools: 15001, the file icon of the file selection (a sheet with
a folded corner and lines of text), and 15016, the special-kanji editor's horizontal
two-headed arrow between the DOS and the office-computer code.

Writes OUTDIR/15001.ico and OUTDIR/15016.ico, each with 16 x 16 and 32 x 32 images.
"""
import os
import sys

from PIL import Image, ImageDraw

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


def file_icon(n):
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    s = n / 16.0
    fold = round(4 * s)
    left, top, right, bottom = round(2 * s), round(1 * s), round(13 * s), round(14 * s)
    d.polygon([(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)],
              fill=WHITE, outline=BLACK)
    d.polygon([(right - fold, top), (right - fold, top + fold), (right, top + fold)],
              fill=(192, 192, 192, 255), outline=BLACK)
    for i in range(4):
        y = round((6 + 2 * i) * s)
        d.line([(left + round(2 * s), y), (right - round(2 * s), y)], fill=(0, 0, 160, 255),
               width=max(1, round(s / 2)))
    return img


def arrow_icon(n):
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    s = n / 16.0
    mid = n // 2
    head = round(4 * s)
    shaft = max(1, round(s))
    d.rectangle([head, mid - shaft, n - 1 - head, mid + shaft - 1], fill=BLACK)
    d.polygon([(0, mid), (head + 1, mid - head), (head + 1, mid + head - 1)], fill=BLACK)
    d.polygon([(n - 1, mid), (n - 2 - head, mid - head), (n - 2 - head, mid + head - 1)], fill=BLACK)
    return img


def save(img32, img16, path):
    img32.save(path, sizes=[(32, 32), (16, 16)], append_images=[img16])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    save(file_icon(32), file_icon(16), os.path.join(out, "15001.ico"))
    save(arrow_icon(32), arrow_icon(16), os.path.join(out, "15016.ico"))


if __name__ == "__main__":
    main()
