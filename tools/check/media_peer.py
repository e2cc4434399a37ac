#!/usr/bin/env python3
"""Outside checks of the diskette image formats (ctest label peer).

    media_peer.py MEDIACONV MKIMAGE WORKDIR

- libdsk's dskscan reads the IMD files our writer makes and reports the same encoding and
  sector IDs per track as our reader gives for the source image;
- MAME's floptool identifies our D88 files and converts them to raw images byte-identical
  to our raw writer's;
- images made by those tools (dskform, dsktrans, floptool flopconvert) are read by our
  readers and come out as the same bytes.
Exits 77 (skipped) when the tools are not installed.
"""
import os
import re
import shutil
import subprocess
import sys

SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DESC_DIR = os.path.join(SRC, "platform", "media", "tests", "data")

failures = []


def run(*args, **kw):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120, **kw).stdout


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def ours_ids(mediaconv, path):
    """{(c, h): (enc, rate, [(c, h, r, size)])} from our reader."""
    tracks = {}
    for line in run(mediaconv, "ids", path).decode().splitlines():
        head, ids = line.split(":", 1)
        c, h, enc, rate = head.split()
        sectors = []
        for item in ids.split():
            sc, sh, sr, sn = (int(x) for x in item.split(":"))
            sectors.append((sc, sh, sr, 128 << sn))
        tracks[(int(c), int(h))] = (enc, int(rate), sectors)
    return tracks


def dskscan_ids(path):
    # dskscan's own geometry probe may stop early; scan every cylinder a drive reaches.
    text = run("dskscan", "-last", "83", path).decode("latin-1").replace("\r", "\n")
    tracks, cur = {}, None
    for line in text.splitlines():
        m = re.match(r"Cylinder\s+(\d+) Head (\d+):", line)
        if m:
            cur = [None, None, []]
            tracks[(int(m.group(1)), int(m.group(2)))] = cur
            continue
        if cur is None:
            continue
        m = re.match(r"\s+Data rate:\s*(\d+)", line)
        if m:
            cur[1] = int(m.group(1))
        m = re.match(r"\s+Encoding:\s*(\w+)", line)
        if m:
            cur[0] = m.group(1).lower()
        m = re.match(r"\s+Cyl\s+(\d+)(?:<!>)?\s+Head\s+(\d+)(?:<!>)?\s+Sec\s+(\d+)\s+size\s+(\d+)",
                     line)
        if m:
            cur[2].append(tuple(int(x) for x in m.groups()))
    return {k: (v[0], v[1], v[2]) for k, v in tracks.items() if v[2]}


def same_file(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    mediaconv, mkimage, work = argv[1], argv[2], argv[3]
    for tool in ("dskscan", "dskform", "dsktrans", "floptool"):
        if not shutil.which(tool):
            print("skipped: %s is not installed (Debian libdsk-utils, mame-tools)" % tool)
            return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    w = lambda name: os.path.join(work, name)

    # Our IMD output, read by dskscan.
    for stem in ("mixed", "ibm8"):
        src, imd = w(stem + ".d88"), w(stem + ".imd")
        run("python3", mkimage, os.path.join(DESC_DIR, stem + ".desc"), src)
        run(mediaconv, "convert", src, imd, "imd")
        want = ours_ids(mediaconv, src)
        got = dskscan_ids(imd)
        bad = [k for k in sorted(set(want) | set(got)) if want.get(k) != got.get(k)]
        check(not bad, "dskscan reads our %s.imd: %d tracks alike%s" % (
            stem, len(want), "" if not bad else "; differ at %s: ours %s, dskscan %s" % (
                bad[0], want.get(bad[0]), got.get(bad[0]))))

    # Our D88 output, identified and converted by floptool.
    for geom, fmt in (("2hd1232", "pc98"), ("2hd1200", "pc"), ("2dd720", "pc")):
        raw, d88, tool, ours = (w(geom + x) for x in (".mk.img", ".d88", ".tool.img", ".ours.img"))
        run("python3", mkimage, "-e",
            'geometry %s; sector 0 0 1 text="first"; sector 5 1 2 hex=00ff11ee; '
            'sector 76 1 8 text="last"' % geom, raw)
        run(mediaconv, "convert", raw, d88, "d88")
        ident = run("floptool", "identify", d88).decode("latin-1")
        check(re.search(r"\+[.+]*\s+-\s+d88\b", ident) is not None,
              "floptool identifies our %s D88" % geom)
        run("floptool", "flopconvert", "d88", fmt, d88, tool)
        run(mediaconv, "convert", d88, ours, "raw", geom)
        check(same_file(tool, ours) and same_file(ours, raw),
              "floptool's raw of our %s D88 equals ours" % geom)
        back = w(geom + ".back.d88")
        run(mediaconv, "convert", tool, back, "d88")
        check(same_file(back, d88), "floptool's %s raw reads back to the same D88" % geom)

    # Images the tools made, read by us.
    imd, ours, tool = w("ibm720.imd"), w("ibm720.ours.img"), w("ibm720.tool.img")
    run("dskform", "-type", "imd", "-format", "ibm720", imd)
    run(mediaconv, "convert", imd, ours, "raw", "2dd720")
    run("floptool", "flopconvert", "imd", "pc", imd, tool)
    check(same_file(ours, tool), "dskform's ibm720 IMD reads as floptool reads it")
    check(ours_ids(mediaconv, imd) == dskscan_ids(imd), "dskform's IMD: our IDs are dskscan's")

    raw, imd2, back = w("1200.mk.img"), w("1200.libdsk.imd"), w("1200.back.img")
    run("python3", mkimage, "-e", 'geometry 2hd1200; sector 3 0 4 text="libdsk"; '
        'sector 79 1 15 fill=5a', raw)
    run("dsktrans", "-itype", "raw", "-format", "ibm1200", "-otype", "imd", raw, imd2)
    run(mediaconv, "convert", imd2, back, "raw", "2hd1200")
    check(same_file(raw, back), "dsktrans's IMD of a 1.2 MB raw image reads back alike")

    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
