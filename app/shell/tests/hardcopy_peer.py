#!/usr/bin/env python3
"""Reads the hard copies that Wine's PostScript driver printed to a file (shell_hardcopy_ui_tests)
with ghostscript: one A4 portrait page in black and white only, the frame from 9 to 181 mm
across and 9 to 131 mm down, the picture at 10 mm, 170 mm wide for a screen wider than 4:3 and
120 mm high otherwise, and the text lines exactly as the .expect file lists them, each 6 mm
below the one before from 140 mm.

The driver draws text as glyphs of the font it embeds, by their glyph names; the lines are
compared glyph by glyph through that font's own tables (fontTools), the font file found by
fontconfig. Usage: hardcopy_peer.py FOLDER GS"""
import glob
import os
import re
import subprocess
import sys

from fontTools.ttLib import TTFont

DPI = 300
MM = DPI / 25.4  # printer pixels a millimetre in the file (the driver's 300 dpi)
TOL = 1.0        # millimetres


def render(gs, ps):
    out = subprocess.run([gs, "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ppmraw",
                          "-r%d" % DPI, "-sOutputFile=-", ps], check=True, capture_output=True).stdout
    pages = []
    while out:
        m = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", out)
        w, h = int(m.group(1)), int(m.group(2))
        start = m.end()
        pages.append((w, h, out[start:start + w * h * 3]))
        out = out[start + w * h * 3:]
    return pages


def black(px, w, x, y):
    i = (y * w + x) * 3
    return px[i] == 0


def column_black(px, w, x, y0, y1):
    return all(black(px, w, x, y) for y in range(y0, y1))


def row_black(px, w, y, x0, x1):
    return all(black(px, w, x, y) for x in range(x0, x1))


def near(value_px, mm):
    return abs(value_px / MM - mm) <= TOL


def check_frame(px, w):
    """The frame's four sides: some column (row) within a millimetre of each side is black
    all along the side, between the corners."""
    errs = []
    y0, y1 = int(10 * MM), int(130 * MM)
    x0, x1 = int(10 * MM), int(180 * MM)
    for mm, vertical in ((9, True), (181, True), (9, False), (131, False)):
        lo, hi = int((mm - TOL) * MM), int((mm + TOL) * MM) + 1
        if vertical:
            ok = any(column_black(px, w, x, y0, y1) for x in range(lo, hi))
        else:
            ok = any(row_black(px, w, y, x0, x1) for y in range(lo, hi))
        if not ok:
            errs.append("no frame side at %d mm (%s)" % (mm, "across" if vertical else "down"))
    return errs


def check_picture(ps_text, window):
    m = re.search(r"(\d+) (\d+) translate\s+(\d+) (\d+) scale\s[^%]*?image", ps_text)
    if not m:
        return ["no picture"]
    x, y, pw, ph = (int(v) for v in m.groups())
    w, h = window
    errs = []
    if not (near(x, 10) and near(y, 10)):
        errs.append("picture at %.1f x %.1f mm" % (x / MM, y / MM))
    if h // 12 < w // 16:
        want = (170, 170 * h / w)
    else:
        want = (120 * w / h, 120)
    if not (near(pw, want[0]) and near(ph, want[1])):
        errs.append("picture %.1f x %.1f mm, not %.1f x %.1f" % (pw / MM, ph / MM, want[0], want[1]))
    return errs


def printed_lines(ps_text):
    """(x, y, glyph names) of each text line: the last moveto before a run of glyphshows."""
    lines, x, y = [], None, None
    for tok in re.finditer(r"(\d+) (\d+) moveto|/([A-Za-z0-9_.]+) glyphshow", ps_text):
        if tok.group(1):
            x, y = int(tok.group(1)), int(tok.group(2))
        else:
            if not lines or lines[-1][:2] != (x, y):
                lines.append((x, y, []))
            lines[-1][2].append(tok.group(3))
    return lines


def font_file(ps_text):
    names = set(re.findall(r"/([A-Za-z0-9_-]+) findfont", ps_text))
    if len(names) != 1:
        return None, "fonts %s" % sorted(names)
    name = names.pop()
    path = subprocess.run(["fc-match", "-f", "%{file}", name], capture_output=True, text=True).stdout
    return path, name


def check_text(ps_text, expected):
    path, name = font_file(ps_text)
    if not path:
        return [name]
    font = TTFont(path, fontNumber=0)
    cmap = font.getBestCmap()
    want = [l for l in expected if l]  # an empty line prints nothing
    got = printed_lines(ps_text)
    errs = []
    if len(got) != len(want):
        errs.append("%d text lines printed, %d expected" % (len(got), len(want)))
    # Lines' places: 20 mm across, from 140 mm down in steps of 6 mm (the empty line too).
    slot = 0
    for i, line in enumerate(expected):
        if not line:
            slot += 1
            continue
        k = len([l for l in expected[:i] if l])
        if k >= len(got):
            break
        x, y, glyphs = got[k]
        text = line.decode("cp932")
        names = [font.getGlyphName(font.getGlyphID(cmap[ord(ch)])) if ord(ch) in cmap else "?"
                 for ch in text]
        if glyphs != names and text.startswith("TmpFree : "):
            # The free space moves while the test runs (other programs write to the disk):
            # the label exact, the figure within 1 GB of the one gathered after the print.
            back = {}
            for code, g in cmap.items():
                back.setdefault(font.getGlyphName(font.getGlyphID(g)), chr(code))
            printed = "".join(back.get(g, "?") for g in glyphs)
            m = re.fullmatch(r"TmpFree : (\d+)mb", printed)
            if m and abs(int(m.group(1)) - int(text[10:-2])) <= 1024:
                names = glyphs
        if glyphs != names:
            at = next((j for j, (a, b) in enumerate(zip(glyphs, names)) if a != b), min(len(glyphs), len(names)))
            errs.append("line %d %r: from character %d glyphs %s, not %s" %
                        (i + 1, text, at + 1, glyphs[at:at + 4], names[at:at + 4]))
        if not near(x, 20):
            errs.append("line %d at %.1f mm across" % (i + 1, x / MM))
        top = 140 + 6 * slot
        # The driver moves to the baseline: within the 5 mm line below the line's top.
        if not (top - TOL <= y / MM <= top + 5 + TOL):
            errs.append("line %d at %.1f mm down, its line starts at %d mm" % (i + 1, y / MM, top))
        slot += 1
    return errs


def main(folder, gs):
    cases = sorted(glob.glob(os.path.join(folder, "*.ps")))
    cases = [c for c in cases if os.path.exists(c[:-3] + ".expect")]
    if not cases:
        print("no hard copies in %s" % folder)
        return 1
    bad = 0
    for ps in cases:
        with open(ps[:-3] + ".expect", "rb") as f:
            rows = f.read().split(b"\n")
        window = tuple(int(v) for v in rows[0].split()[1:3])
        expected = [r[5:] for r in rows[1:] if r.startswith(b"line ")]
        with open(ps, "rb") as f:
            ps_text = f.read().decode("latin-1")
        errs = []
        pages = render(gs, ps)
        if len(pages) != 1:
            errs.append("%d pages" % len(pages))
        else:
            w, h, px = pages[0]
            if abs(w - 2480) > 1 or abs(h - 3508) > 1:  # A4 portrait at 300 dpi
                errs.append("page %d x %d pixels, not A4 portrait" % (w, h))
            if px[0::3] != px[1::3] or px[1::3] != px[2::3] or not set(px[0::3]) <= {0, 255}:
                errs.append("colours besides black and white")
            errs += check_frame(px, w)
        errs += check_picture(ps_text, window)
        errs += check_text(ps_text, expected)
        for e in errs:
            print("%s: %s" % (os.path.basename(ps), e))
        bad += len(errs) > 0
    print("%d of %d hard copies as expected" % (len(cases) - bad, len(cases)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
