#!/usr/bin/env python3
"""Checks the built-in EBCDIC table (platterlib/codes/tests/data/ebcdic_builtin.hex, which the
tests hold the code to) against glibc iconv's IBM290, the EBCDIC code page with half-width
katakana, for all 256 codes. Characters compare after NFKC (IBM290 gives the katakana as
full-width); PC bytes 0x80-0x9F stand for the C1 controls.

The office computers' table departs from IBM290 on purpose in these places, and only here:
  - lower-case a-z and { } at codes IBM290 leaves free (0x57, 0x59, 0x62-0x69, 0x70-0x78,
    0x80, 0x8B, 0x9B, 0x9C, 0xA0, 0xAB, 0xB0; { 0xC0, } 0xD0);
  - ! at 0x4F and | at 0x6A, [ at 0x4A, ] at 0x5A, ^ at 0x5F (IBM290: | ¦ £ ! ¬);
  - backslash at 0x5B and ~ at 0xA1, where IBM290 has the JIS-Roman ¥ and overline;
  - line feed at 0x15 and C1 0x85 at 0x25 (IBM290 has them the other way round);
  - PC 0xA0 at 0xB1 and the C1 control 0x9F at 0xE1, codes IBM290 leaves free, and PC 0xFF
    at 0xFF, where IBM290 has that control.
PC bytes 0xE0-0xFF, Shift-JIS lead bytes with no character of their own, must sit on codes
IBM290 leaves free.
Exit 0 when the table departs nowhere else, 1 otherwise, 77 when iconv lacks IBM290.
"""
import os
import subprocess
import sys
import unicodedata

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

DEPARTURES = {0x4A: "[", 0x4F: "!", 0x5A: "]", 0x5B: "\\", 0x5F: "^", 0x6A: "|", 0xA1: "~",
              0x15: "\n", 0x25: "\x85", 0xC0: "{", 0xD0: "}", 0xB1: "\xa0", 0xE1: "\x9f",
              0xFF: None}
for i, e in enumerate([0x57, 0x59] + list(range(0x62, 0x6A)) + list(range(0x70, 0x79)) +
                      [0x80, 0x8B, 0x9B, 0x9C, 0xA0, 0xAB, 0xB0]):
    DEPARTURES[e] = chr(ord("a") + i)


def table():
    text = open(os.path.join(ROOT, "platterlib/codes/tests/data/ebcdic_builtin.hex")).read()
    hexes = " ".join(line.split("#")[0] for line in text.splitlines()).split()
    return [int(h, 16) for h in hexes]


def nfkc(text):
    # The spacing sound marks normalise to a blank and a combining mark.
    t = unicodedata.normalize("NFKC", text)
    return t.strip() if len(t) > 1 else t


def pc_char(b):
    """The PC byte's character; None for 0xE0-0xFF, lead bytes with no character alone."""
    if b < 0xA0:
        return chr(b)
    if b == 0xA0:
        return "\xa0"
    if b >= 0xE0:
        return None
    return nfkc(bytes([b]).decode("cp932"))


def main():
    try:
        ok = subprocess.run(["iconv", "-f", "IBM290", "-t", "UTF-8"], input=b"\x40",
                            capture_output=True).returncode == 0
    except OSError:
        ok = False
    if not ok:
        print("SKIP: iconv without IBM290")
        return 77
    a2e = table()
    if len(a2e) != 256 or sorted(a2e) != list(range(256)):
        print("the table is not a permutation of the 256 codes")
        return 1
    bad = 0
    for pc, e in enumerate(a2e):
        r = subprocess.run(["iconv", "-f", "IBM290", "-t", "UTF-8"], input=bytes([e]),
                           capture_output=True)
        theirs = nfkc(r.stdout.decode("utf-8")) if r.returncode == 0 and r.stdout else None
        ours = pc_char(pc)
        if e in DEPARTURES:
            if DEPARTURES[e] != ours:
                print("EBCDIC %02X: listed as %r, the table has %r" % (e, DEPARTURES[e], ours))
                bad += 1
            continue
        if theirs != ours:
            print("EBCDIC %02X: IBM290 %r, the table %r (PC %02X)" % (e, theirs, ours, pc))
            bad += 1
    print("%d codes checked, %d listed departures, %d unexpected" % (256, len(DEPARTURES), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
