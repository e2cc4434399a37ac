#!/usr/bin/env python3
"""Draws Zelk32's bitmaps and icons: the counter digits (15002), the list arrows (15003),
the family and direction buttons (15004-15010, 15014, 15015, 15023; three looks stacked:
normal, mouse over, pressed) and the program icons (15000, 15021).

Usage: shell_bitmaps.py OUTDIR [FONT]   (FONT: a TrueType file, IPA Gothic by default)
Writes OUTDIR/<id>.bmp and OUTDIR/<id>.ico; sizes are what the controls expect.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"

FAMILY = {
    15004: "PTOS順編成",
    15005: "LANFILE",
    15006: "LANPLAN",
    15007: "RERARID",
    15008: "開発支援",
    15009: "UTILITY",
    15010: "OPTION",
    15023: "2000年対応",
}
DIRECTION = {15014: ("PTOS", "DOS"), 15015: ("DOS", "PTOS")}
BUTTON_W, FAMILY_H, DIRECTION_H = 96, 28, 24

GREY, LIGHT, DARK, WHITE, BLACK = (192, 192, 192), (224, 224, 224), (128, 128, 128), (255, 255, 255), (0, 0, 0)


def font(size):
    return ImageFont.truetype(FONT, size)


def bevel(d, w, h, sunken, face):
    d.rectangle([0, 0, w - 1, h - 1], fill=face, outline=BLACK)
    tl, br = (DARK, WHITE) if sunken else (WHITE, DARK)
    d.line([(1, h - 2), (1, 1), (w - 2, 1)], fill=tl)
    d.line([(2, h - 3), (2, 2), (w - 3, 2)], fill=tl)
    d.line([(1, h - 2), (w - 2, h - 2), (w - 2, 1)], fill=br)
    d.line([(2, h - 3), (w - 3, h - 3), (w - 3, 2)], fill=br)


def centred(d, box, text, f, fill):
    l, t, r, b = d.textbbox((0, 0), text, font=f)
    x = box[0] + (box[2] - box[0] - (r - l)) // 2 - l
    y = box[1] + (box[3] - box[1] - (b - t)) // 2 - t
    d.text((x, y), text, font=f, fill=fill)


def looks(w, h, draw_one):
    img = Image.new("RGB", (w, 3 * h), GREY)
    for look in range(3):
        part = Image.new("RGB", (w, h), GREY)
        draw_one(ImageDraw.Draw(part), look)
        img.paste(part, (0, look * h))
    return img


def family_button(name):
    f = font(12)

    def one(d, look):
        off = 1 if look == 2 else 0
        bevel(d, BUTTON_W, FAMILY_H, look == 2, LIGHT if look == 1 else GREY)
        # a diskette and its lamp
        x, y = 5 + off, 6 + off
        d.rectangle([x, y, x + 13, y + 15], fill=(40, 40, 120), outline=BLACK)
        d.rectangle([x + 3, y, x + 10, y + 5], fill=(200, 200, 200))
        d.rectangle([x + 3, y + 9, x + 10, y + 15], fill=WHITE)
        lamp = (255, 0, 0) if look == 2 else (0, 200, 0)
        d.rectangle([x + 16, y + 12, x + 19, y + 15], fill=lamp, outline=BLACK)
        colour = (0, 0, 160) if look == 1 else BLACK
        centred(d, (26 + off, off, BUTTON_W - 3 + off, FAMILY_H + off), name, f, colour)

    return looks(BUTTON_W, FAMILY_H, one)


def direction_button(src, dst):
    f = font(11)

    def one(d, look):
        off = 1 if look == 2 else 0
        bevel(d, BUTTON_W, DIRECTION_H, look == 2, LIGHT if look == 1 else GREY)
        colour = (0, 0, 160) if look == 1 else BLACK
        mid = BUTTON_W // 2 + off
        centred(d, (3 + off, off, mid - 9, DIRECTION_H + off), src, f, colour)
        centred(d, (mid + 9, off, BUTTON_W - 3 + off, DIRECTION_H + off), dst, f, colour)
        y = DIRECTION_H // 2 + off
        d.polygon([(mid - 8, y - 2), (mid + 2, y - 2), (mid + 2, y - 5), (mid + 8, y), (mid + 2, y + 5),
                   (mid + 2, y + 2), (mid - 8, y + 2)], fill=(200, 0, 0) if look == 2 else colour)

    return looks(BUTTON_W, DIRECTION_H, one)


def digits():
    cw, ch = 32, 40
    img = Image.new("RGB", (11 * cw, ch), (0, 32, 0))
    d = ImageDraw.Draw(img)
    f = font(36)
    for k in range(10):
        centred(d, (k * cw, 0, (k + 1) * cw, ch), str(k), f, (0, 255, 64))
    return img


def list_arrows():
    cw, ch = 38, 17
    img = Image.new("RGB", (cw, 8 * ch), BLACK)
    d = ImageDraw.Draw(img)
    shape = [(2, 5), (24, 5), (24, 1), (35, 8), (24, 15), (24, 11), (2, 11)]

    def at(cell, dy=0):
        return [(x, y + cell * ch + dy) for x, y in shape]

    # cell 0: the mask, black where the arrow is, white elsewhere (ANDed first)
    d.rectangle([0, 0, cw - 1, ch - 1], fill=WHITE)
    d.polygon(at(0), fill=BLACK)
    for cell in range(1, 7):  # the running entry's frames: a light band moving right
        d.polygon(at(cell), fill=(200, 0, 0))
        band = 2 + (cell - 1) * 6
        for x in range(band, min(band + 6, 36)):
            for y in range(ch):
                if img.getpixel((x, cell * ch + y)) != BLACK:
                    img.putpixel((x, cell * ch + y), (255, 160, 0))
    d.polygon(at(7), fill=(0, 0, 160))  # the still arrow
    return img


def icon():
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rectangle([3, 2, 28, 29], fill=(40, 40, 120), outline=BLACK)
    d.rectangle([9, 2, 22, 11], fill=(210, 210, 210), outline=BLACK)
    d.rectangle([7, 16, 24, 29], fill=WHITE, outline=BLACK)
    d.polygon([(10, 21), (17, 21), (17, 18), (22, 23), (17, 28), (17, 25), (10, 25)], fill=(200, 0, 0))
    return img


def main():
    out = sys.argv[1]
    global FONT
    if len(sys.argv) > 2:
        FONT = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    digits().save(os.path.join(out, "15002.bmp"))
    list_arrows().save(os.path.join(out, "15003.bmp"))
    for rid, name in FAMILY.items():
        family_button(name).save(os.path.join(out, "%d.bmp" % rid))
    for rid, (a, b) in DIRECTION.items():
        direction_button(a, b).save(os.path.join(out, "%d.bmp" % rid))
    ic = icon()
    ic.save(os.path.join(out, "15000.ico"), sizes=[(32, 32), (16, 16)])
    ic.resize((16, 16), Image.LANCZOS).save(os.path.join(out, "15021.ico"), sizes=[(16, 16)])


if __name__ == "__main__":
    main()
