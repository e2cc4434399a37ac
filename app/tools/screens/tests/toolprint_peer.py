#!/usr/bin/env python3
"""Reads the tool prints that Wine's PostScript driver wrote to a file (tools_screens_ui_tests,
ToolPrintFixture): ghostscript makes a PDF of each, pdfinfo gives its pages and their size
(A4 595 x 842 or Letter 612 x 792 points, as the file's name says), and the text of every
page, read back from the printed glyphs, holds each line the .expect file lists ("line") and
none it rules out ("noline"), in the Mincho font the print asked for.

pdftotext and ghostscript's txtwrite cannot give the text itself: the driver embeds each font
as a subset without a ToUnicode table and draws the glyphs by name (IPA Mincho's "ajNNN").
So the glyph names are read back into characters through the font's own tables (fontTools),
the font file found by fontconfig. Usage: toolprint_peer.py FOLDER"""
import glob
import os
import re
import subprocess
import sys
import tempfile

try:
    from fontTools.ttLib import TTFont
except ImportError:
    print("fontTools missing")
    sys.exit(77)

SIZES = {"a4": (595, 842), "letter": (612, 792)}


def pdf_pages(ps, folder):
    pdf = os.path.join(folder, os.path.basename(ps)[:-3] + ".pdf")
    subprocess.run(["ps2pdf", ps, pdf], check=True)
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "999", pdf], check=True,
                          capture_output=True, text=True).stdout
    sizes = [tuple(round(float(v)) for v in m.groups())
             for m in re.finditer(r"Page +\d+ size: +([\d.]+) x ([\d.]+) pts", info)]
    return sizes


def printed_text(ps_text):
    """The fonts the file finds, and per page the glyph-name runs of its text lines."""
    fonts = sorted(set(re.findall(r"/([A-Za-z0-9_-]+) findfont", ps_text)))
    pages = []
    for page in re.split(r"\n%%Page: ", ps_text)[1:]:
        lines, at = [], None
        for tok in re.finditer(r"(\d+) (\d+) moveto|/([A-Za-z0-9_.]+) glyphshow", page):
            if tok.group(1):
                at = (int(tok.group(1)), int(tok.group(2)))
            else:
                if not lines or lines[-1][0] != at:
                    lines.append((at, []))
                lines[-1][1].append(tok.group(3))
        pages.append(lines)
    return fonts, pages


def decoder(font_name):
    path = subprocess.run(["fc-match", "-f", "%{file}", font_name], capture_output=True, text=True).stdout
    font = TTFont(path, fontNumber=0)
    back = {}
    for code, glyph in sorted(font.getBestCmap().items(), reverse=True):
        back[glyph] = chr(code)
    return lambda names: "".join(back.get(n, "?") for n in names)


def main(folder):
    cases = [c for c in sorted(glob.glob(os.path.join(folder, "*.ps"))) if os.path.exists(c[:-3] + ".expect")]
    if not cases:
        print("no prints in %s" % folder)
        return 1
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        for ps in cases:
            name = os.path.basename(ps)[:-3]
            with open(ps[:-3] + ".expect", "rb") as f:
                rows = f.read().split(b"\n")
            pages = int(rows[0].split()[1])
            # A line holding bytes that are no Shift-JIS text (a packed number shown raw in
            # the type view) has no characters to compare: it is left out.
            expected, absent = [], []
            for r in rows[1:]:
                for tag, into in ((b"line ", expected), (b"noline ", absent)):
                    if r.startswith(tag):
                        try:
                            into.append(r[len(tag):].decode("cp932"))
                        except UnicodeDecodeError:
                            pass
            with open(ps, "rb") as f:
                ps_text = f.read().decode("latin-1")
            errs = []
            sizes = pdf_pages(ps, tmp)
            if len(sizes) != pages:
                errs.append("%d pages, not %d" % (len(sizes), pages))
            want = SIZES["letter" if "letter" in name else "a4"]
            if any(s != want for s in sizes):
                errs.append("page sizes %s, not %s" % (sorted(set(sizes)), want))
            fonts, text = printed_text(ps_text)
            if fonts != ["IPAMincho"]:
                errs.append("fonts %s, not IPA Mincho" % fonts)
            else:
                decode = decoder(fonts[0])
                # Runs of blanks print no glyph: compare without blanks.
                lines = ["".join(decode(g).split()) for page in text for _, g in page]
                for line in expected:
                    squeezed = "".join(line.split())
                    if squeezed and squeezed not in lines:
                        errs.append("line %r not printed" % line)
                for line in absent:
                    if "".join(line.split()) in lines:
                        errs.append("line %r printed" % line)
            for e in errs:
                print("%s: %s" % (name, e))
            bad += len(errs) > 0
    print("%d of %d prints as expected" % (len(cases) - bad, len(cases)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
