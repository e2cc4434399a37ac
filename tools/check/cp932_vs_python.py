#!/usr/bin/env python3
"""Checks the project's code page 932 tables (printed by cp932_dump) against Python's cp932 codec.

Decoding must agree on every code. Encoding must give, for every character Python can
encode and decode back, a code that Python decodes back to that character, and nothing for the rest.
"""
import subprocess
import sys


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    bad = 0
    seen = 0
    for line in out.splitlines():
        kind, a, b = line.split()
        a, b = int(a, 16), int(b, 16)
        seen += 1
        if kind == "D":
            raw = bytes([a]) if a < 0x100 else bytes([a >> 8, a & 0xFF])
            try:
                s = raw.decode("cp932")
                want = ord(s) if len(s) == 1 else 0
            except UnicodeDecodeError:
                want = 0
            if a == 0:
                want = 0
            if want != b:
                bad += 1
                if bad < 20:
                    print("decode %X: python %X ours %X" % (a, want, b))
        else:
            try:
                # One-way mappings (the code decodes to another character) are best-fit
                # guesses, which the project's strict table leaves out.
                can = chr(a).encode("cp932").decode("cp932") == chr(a)
            except UnicodeEncodeError:
                can = False
            if not can:
                if b != 0:
                    bad += 1
                    if bad < 20:
                        print("encode U+%04X: python none, ours %X" % (a, b))
                continue
            raw = bytes([b]) if b < 0x100 else bytes([b >> 8, b & 0xFF])
            try:
                back = raw.decode("cp932")
            except UnicodeDecodeError:
                back = ""
            if b == 0 or back != chr(a):
                bad += 1
                if bad < 20:
                    print("encode U+%04X: ours %X does not decode back" % (a, b))
    print("%d entries checked, %d mismatches" % (seen, bad))
    return 1 if bad or seen < 70000 else 0


if __name__ == "__main__":
    sys.exit(main())
