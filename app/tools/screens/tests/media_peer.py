#!/usr/bin/env python3
"""Outside checks of what the tool screens showed over the sample diskette
(tools_screens_ui_tests, SampleMedia, left in <build>/toolmedia):

- the catalogue's file rows against the HDR1 labels of the diskette, read from the D88 image
  by this script (the published D88 layout) and decoded with Python's cp500: name, label
  characters, record and block lengths, extents, date, mark and volume column, the extent's
  sectors and the records it holds (the data record count comes from the file's contents,
  not its label, and is taken as shown);
- the sector dump of CUSTMAST's first sector against xxd -g1 -c16 -u of the same 256 bytes
  cut from the image (addresses and hexadecimal exactly), its EBCDIC display's upper-case
  letters and digits against xxd -E;
- Zelk32 forDUMP:0000 FILE and forDUMP:0016 FILE (tools_screens_process_tests, which prints
  the whole file and each record through the program's own printer dialog) against xxd of
  the file, the lines read back from the printed glyphs (tests/toolprint_peer.py).

MAME's floptool converts the D88 files of PC geometries to raw images (tools/check/
media_peer.py), but has no raw writer for this 8-inch IBM geometry (FM track 0 of 128-byte
sectors, 26 MFM sectors of 256 bytes), so the image is cut here.
Usage: media_peer.py BUILD. Exit 77 when xxd is missing."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def d88_sectors(path):
    data = open(path, "rb").read()
    offsets = struct.unpack_from("<164I", data, 0x20)
    sectors = {}
    for off in offsets:
        if off == 0 or off >= len(data):
            continue
        count = struct.unpack_from("<H", data, off + 4)[0]
        at = off
        for _ in range(count):
            c, h, r = data[at], data[at + 1], data[at + 2]
            size = struct.unpack_from("<H", data, at + 14)[0]
            sectors[(c, h, r)] = data[at + 16:at + 16 + size]
            at += 16 + size
    return sectors


def logical(chs):
    """A label's CCHSS address as a sector number on 26-sector tracks of two heads."""
    c, h, s = int(chs[0:2]), int(chs[2]), int(chs[3:5])
    return (c * 2 + h) * 26 + s - 1


def label_rows(sectors):
    rows = []
    for r in range(8, 27):
        lab = sectors.get((0, 0, r), b"")[:128].decode("cp500")
        if not lab.startswith("HDR1"):
            continue
        p = lambda a, b: lab[a - 1:b]  # positions from 1
        blsiz = int(p(23, 27))
        rsiz = int(p(54, 57)) or blsiz
        boe, eoe = p(29, 33), p(35, 39)
        sccnt = logical(eoe) - logical(boe) + 1
        # blocks the extent holds (a block of up to a sector takes one), records a block
        blocks = sccnt * 256 // blsiz if blsiz >= 256 else sccnt
        alcnt = blocks * (blsiz // rsiz)
        vol = "---" if p(45, 45) == " " else p(45, 47)
        rows.append(dict(name=p(6, 22), a=p(28, 28), w=p(43, 43), t=p(44, 44), rsiz=rsiz, blsiz=blsiz,
                         boe=int(boe), eod=int(p(75, 79)), eoe=int(eoe), date=int(p(48, 53)),
                         alcnt=alcnt, sccnt=sccnt, m=p(5, 5), vol=vol))
    return rows


def check_catalogue(build, sectors, errs):
    shown = open(os.path.join(build, "toolmedia", "catalog-ibmdisk.txt"), encoding="cp932").read().splitlines()
    files = [r for r in shown[4:-3]]
    labels = label_rows(sectors)
    if len(files) != len(labels):
        errs.append("catalogue: %d file rows, %d HDR1 labels" % (len(files), len(labels)))
    for n, (row, f) in enumerate(zip(files, labels), 1):
        dtcnt = int(row[63:69])
        want = "%03d:%-17.17s" % (n, f["name"]) + "%c %c %c %4d %5d %05d %05d %05d %06d%6d%6d%6d %c %-3.3s" % (
            f["a"], f["w"], f["t"], f["rsiz"], f["blsiz"], f["boe"], f["eod"], f["eoe"], f["date"], dtcnt,
            f["alcnt"], f["sccnt"], f["m"], f["vol"])
        if row != want:
            errs.append("catalogue row %d:\n  shown %r\n  label %r" % (n, row, want))


def xxd(path, *extra):
    out = subprocess.run(["xxd", "-g1", "-c16", "-u", *extra, path], check=True,
                         capture_output=True).stdout.decode("latin-1")
    rows = []
    for line in out.splitlines():
        addr, rest = line.split(": ", 1)
        rows.append((int(addr, 16), rest[:48].split(), rest[49:]))
    return rows


def check_dump(build, sectors, errs):
    shown = open(os.path.join(build, "toolmedia", "dump-custmast-sector1.txt"), "rb").read().decode("latin-1")
    lines = shown.splitlines()[2:]
    with tempfile.TemporaryDirectory() as tmp:
        cut = os.path.join(tmp, "custmast-1.bin")
        with open(cut, "wb") as f:
            f.write(sectors[(1, 0, 1)])
        plain, ebcdic = xxd(cut), xxd(cut, "-E")
    if len(lines) != len(plain):
        errs.append("dump: %d lines, xxd %d" % (len(lines), len(plain)))
    for i, (line, (addr, hexes, _), (_, _, chars)) in enumerate(zip(lines, plain, ebcdic)):
        got_addr, got_hex, got_chars = int(line[0:8], 16), line[10:58].split(), line[61:77]
        if got_addr != addr or got_hex != hexes:
            errs.append("dump line %d: %08X %s, xxd %08X %s" % (i, got_addr, got_hex, addr, hexes))
            continue
        for g, w in zip(got_chars, chars):
            if (w.isupper() or w.isdigit()) and w.isascii() and g != w:
                errs.append("dump line %d characters %r, xxd -E %r" % (i, got_chars, chars))
                break


def printed_dump_lines(ps_path):
    """The dump lines (address, hexadecimal, characters) of a print, read back from its glyphs."""
    import toolprint_peer
    with open(ps_path, "rb") as f:
        text = f.read().decode("latin-1")
    fonts, pages = toolprint_peer.printed_text(text)
    decode = toolprint_peer.decoder(fonts[0])
    rows = []
    for page in pages:
        for _, glyphs in page:
            line = decode(glyphs)
            if len(line) >= 60 and line[8:11] == " | " and all(c in "0123456789ABCDEF" for c in line[:8]):
                rows.append((int(line[0:8], 16), line[10:58].split(), line[61:77]))
    return rows


def same_as_xxd(got, want, what, errs):
    if len(got) != len(want):
        errs.append("%s: %d lines, xxd %d" % (what, len(got), len(want)))
        return
    for i, ((ga, gh, gc), (wa, wh, wc)) in enumerate(zip(got, want)):
        if ga != wa or gh != wh:
            errs.append("%s line %d: %08X %s, xxd %08X %s" % (what, i, ga, gh, wa, wh))
            return
        for g, w in zip(gc, wc):
            if w != "." and g != w:
                errs.append("%s line %d characters %r, xxd %r" % (what, i, gc, wc))
                return


def check_fordump(build, errs):
    """Zelk32 forDUMP:0000 FILE printed whole, forDUMP:0016 FILE record by record (each
    record's addresses from 0): the lines equal xxd's of the file."""
    prints = os.path.join(build, "toolprint")
    data = os.path.join(build, "toolmedia", "fordump.bin")
    if not os.path.exists(data):
        errs.append("no fordump.bin (tools_screens_process_tests)")
        return
    want = xxd(data)
    same_as_xxd(printed_dump_lines(os.path.join(prints, "fordump-0000-1.ps")), want, "forDUMP:0000", errs)
    got = []
    for k in range(1, len(want) + 1):
        rows = printed_dump_lines(os.path.join(prints, "fordump-0016-%d.ps" % k))
        got += [(a + 16 * (k - 1), h, c) for a, h, c in rows]
        if len(rows) != 1 or rows[0][0] != 0:
            errs.append("forDUMP:0016 record %d: %d lines from %s" % (k, len(rows), rows[0][0] if rows else "-"))
    same_as_xxd(got, want, "forDUMP:0016", errs)


def main(build):
    if shutil.which("xxd") is None:
        return 77
    try:
        import fontTools  # noqa: F401  (the print's glyphs are read back through it)
    except ImportError:
        print("fontTools missing")
        return 77
    sectors = d88_sectors(os.path.join(build, "samples", "ibmdisk.d88"))
    errs = []
    check_catalogue(build, sectors, errs)
    check_dump(build, sectors, errs)
    check_fordump(build, errs)
    for e in errs:
        print(e)
    print("catalogue, dumps and forDUMP: %s" % ("as the image holds" if not errs else "%d differences" % len(errs)))
    return 1 if errs else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
