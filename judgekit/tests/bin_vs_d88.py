#!/usr/bin/env python3
"""bin_vs_d88.py BIN D88 FDTYPE WPTYPE [ZONES]

An image file (.BIN) checked from outside against the diskette it was copied from: the file is
well formed by tools/check/binimage.py, its header names FDTYPE and WPTYPE, its head sum is the
one of its unstamped header, its zones are ZONES when given ("media media media n n n spt spt
spt", as the judgement reports them), and its body, as binimage.py converts it, is the D88
diskette's sectors track by track in the header's zones (cylinder 0 head 0 in zone 0, head 1 in
zone 1, the other tracks in zone 2). The D88 file is read here from its published layout.
Exit 0 and "ok", or 1 with the first difference."""
import json
import os
import struct
import subprocess
import sys
import tempfile

BINIMAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check",
                        "binimage.py")


def d88_sectors(path):
    data = open(path, "rb").read()
    out = {}
    table = struct.unpack_from("<164I", data, 0x20)
    for off in table:
        if off == 0 or off >= len(data):
            continue
        count = struct.unpack_from("<H", data, off + 4)[0]
        at = off
        for _ in range(count):
            c, h, r, n = data[at:at + 4]
            size = struct.unpack_from("<H", data, at + 14)[0]
            out.setdefault((c, h, r, n), data[at + 16:at + 16 + size])
            at += 16 + size
    return out


def fail(why):
    print(why)
    sys.exit(1)


def main(argv):
    if len(argv) not in (5, 6):
        fail(__doc__)
    image, d88, fd, wp = argv[1], argv[2], int(argv[3]), int(argv[4])
    if subprocess.call([sys.executable, BINIMAGE, "check", image]) != 0:
        fail("binimage.py check refuses the file")
    info = json.loads(subprocess.check_output([sys.executable, BINIMAGE, "info", image]))
    if (info["fdType"], info["wpType"]) != (fd, wp):
        fail("types %d %d, want %d %d" % (info["fdType"], info["wpType"], fd, wp))
    if info["headSum"] != info["headSumUnstamped"]:
        fail("head sum %d, computed %d" % (info["headSum"], info["headSumUnstamped"]))
    zones = info["zones"]
    if len(argv) == 6:
        got = " ".join(str(z[k]) for k in ("media", "n", "spt") for z in zones)
        if got != argv[5]:
            fail("zones %s, want %s" % (got, argv[5]))
    cylinders = info["cylinders"]
    if not cylinders:
        fail("dataSize %d is no whole number of cylinders" % info["dataSize"])
    sectors = d88_sectors(d88)
    body = bytearray()
    for c in range(cylinders):
        for h in range(2):
            z = zones[2 if c else h]
            for r in range(1, z["spt"] + 1):
                s = sectors.get((c, h, r, z["n"]))
                if s is None:
                    fail("sector %d %d %d N %d is not on the diskette" % (c, h, r, z["n"]))
                body += s
    if len(body) != info["dataSize"]:
        fail("dataSize %d, the zones give %d" % (info["dataSize"], len(body)))
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "body")
        if subprocess.call([sys.executable, BINIMAGE, "raw", image, raw]) != 0:
            fail("binimage.py raw refuses the body")
        got = open(raw, "rb").read()
    if got != bytes(body):
        at = next((i for i in range(min(len(got), len(body))) if got[i] != body[i]), None)
        fail("body differs from the diskette at byte %s (lengths %d %d)" % (at, len(got), len(body)))
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
