#!/usr/bin/env python3
"""Generates the IBM kanji tables JIS.TBL and IBM.TBL.

Source mapping: glibc iconv's IBM-930 converter (the IBM Japanese host DBCS, the same
double-byte set as IBM-939), to and from glibc's CP932 (Windows code page 932). Each code
is converted on its own line (iconv -c drops what it cannot map, so an empty line means
"no mapping"). ICU's ibm-930 agrees with it on every assigned code.

Layouts (raw arrays of 16-bit codes, no header; each code is a little-endian 16-bit
number whose high byte is the code's first byte, as in the .KTB special-kanji files):
  JIS.TBL  7,600 entries, 15,200 bytes: index 190 * (first - 0x41) + (second - 0x41) of
           an IBM code 0x4141-0x68FE; the entry is its Shift-JIS code, 0x0000 = none.
  IBM.TBL  7,806 entries, 15,612 bytes: index 188 * r + c of a Shift-JIS code 0x8140-
           0xEAA2, r = first - 0x81 (first < 0xA0) or first - 0xC1, c = second - 0x40
           (second < 0x7F) or second - 0x41; the entry is its IBM code, 0xFFFF = none.

Run once; the output is committed:
  python3 tools/gen/kanji_tables.py platterlib/codes/data
"""
import os
import struct
import subprocess
import sys

SO, SI, EBCDIC_LF = 0x0E, 0x0F, 0x25
JIS_ENTRIES, IBM_ENTRIES = 7600, 7806


def iconv(data, src, dst):
    # -c: leave out what does not convert; the exit status is then 1, which is expected.
    r = subprocess.run(["iconv", "-c", "-f", src, "-t", dst], input=data, capture_output=True)
    if r.returncode not in (0, 1):
        sys.exit("iconv failed: " + r.stderr.decode(errors="replace"))
    return r.stdout


def ibm_code(index):
    return (0x41 + index // 190) << 8 | (0x41 + index % 190)


def sjis_code(index):
    r, c = divmod(index, 188)
    first = r + 0x81 if r < 0x1F else r + 0xC1
    second = c + 0x40 if c < 0x3F else c + 0x41
    return first << 8 | second


def ibm_to_sjis():
    data = bytearray()
    for i in range(JIS_ENTRIES):
        code = ibm_code(i)
        data += bytes([SO, code >> 8, code & 0xFF, SI, EBCDIC_LF])
    lines = iconv(bytes(data), "IBM-930", "CP932").split(b"\n")
    if len(lines) != JIS_ENTRIES + 1:
        sys.exit("IBM-930 -> CP932: %d lines" % len(lines))
    table = []
    for line in lines[:JIS_ENTRIES]:
        table.append(line[0] << 8 | line[1] if len(line) == 2 and line[0] >= 0x81 else 0)
    return table


def sjis_to_ibm():
    data = bytearray()
    for i in range(IBM_ENTRIES):
        code = sjis_code(i)
        data += bytes([code >> 8, code & 0xFF, 0x0A])
    lines = iconv(bytes(data), "CP932", "IBM-930").split(bytes([EBCDIC_LF]))
    if len(lines) != IBM_ENTRIES + 1:
        sys.exit("CP932 -> IBM-930: %d lines" % len(lines))
    table = []
    for line in lines[:IBM_ENTRIES]:
        dbcs = bytes(b for b in line if b not in (SO, SI))
        # Only double-byte results that were written inside SO ... SI count.
        if SO in line and len(dbcs) == 2:
            table.append(dbcs[0] << 8 | dbcs[1])
        else:
            table.append(0xFFFF)
    return table


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    jis = ibm_to_sjis()
    ibm = sjis_to_ibm()
    with open(os.path.join(out, "JIS.TBL"), "wb") as f:
        f.write(struct.pack("<%dH" % len(jis), *jis))
    with open(os.path.join(out, "IBM.TBL"), "wb") as f:
        f.write(struct.pack("<%dH" % len(ibm), *ibm))
    print("JIS.TBL: %d of %d mapped; IBM.TBL: %d of %d mapped"
          % (sum(1 for x in jis if x), len(jis), sum(1 for x in ibm if x != 0xFFFF), len(ibm)))


if __name__ == "__main__":
    main()
