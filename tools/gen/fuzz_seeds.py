#!/usr/bin/env python3
"""Builds the seed corpus of one fuzz target from the test fixtures, at build time.

    fuzz_seeds.py KIND OUTDIR [INPUT...]

Each kind knows how its target reads its input (the comments of the fuzz sources say it) and
turns fixtures into inputs that get past the headers: diskette and PTOS images are built
from their .desc files with tools/mkimage and tools/mkptos, .KTB tables and fields are made
here. Seeds are written as OUTDIR/seed-NNN; OUTDIR is emptied first.

Kinds:
    raw FILE...               each file as it stands (images, settings, text)
    mkimage EXT FILE...       each .desc built by tools/mkimage as a .EXT image (d88, imd);
                              other files as they stand
    settings                  rawfdd.ini texts: every key, comments, a bad line
    prefix HEX FILE...        each file behind the bytes HEX (the target's own parameters)
    diskette HEX DESC...      HEX, then the 8-inch image of the description as a raw image
    ptos-volume DESC...       geometry bytes, partition table and every sector of the volumes
    ptos-devlist DESC...      device-list bytes, then the disk image for both disks
    sul-library DESC...       each SUL/JML library file of the descriptions (as tools/mkptos
                              lays it) behind its member count (2 bytes, big-endian)
    ktb                       .KTB tables: empty, one entry, several, a full count claim
    fields                    zoned, packed and binary fields with their settings bytes
    kanji                     fields of EBCDIC text, shifted kanji runs and Shift-JIS text behind
                              the kanji-field header bytes of every kind
    mkplan DESC...            each LANPLAN sheet of the descriptions made by tools/mkplan, every
                              volume a seed of its own
    kanji-tables              the same fields behind settings bytes and special-kanji entries
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def run_tool(tool, desc, out):
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", tool), desc, out], check=True)
    with open(out, "rb") as f:
        return f.read()


def d88_to_raw_8inch(d88):
    """The raw 8-inch image (77 x 2 tracks of 26 sectors; cylinder 0 head 0 of 128-byte
    sectors, the rest 256) of the first disk of a D88 file."""
    out = bytearray()
    for c in range(77):
        for h in range(2):
            size = 128 if c == 0 and h == 0 else 256
            track = [b"\x40" * size] * 26
            off = struct.unpack_from("<I", d88, 0x20 + 4 * (c * 2 + h))[0]
            if off:
                p = off
                count = struct.unpack_from("<H", d88, p + 4)[0]
                for _ in range(count):
                    r = d88[p + 2]
                    length = struct.unpack_from("<H", d88, p + 14)[0]
                    data = d88[p + 16:p + 16 + length]
                    if 1 <= r <= 26 and len(data) == size:
                        track[r - 1] = data
                    p += 16 + length
            out += b"".join(track)
    return bytes(out)


def hdd_image(desc, tmp):
    """(bytes of the bare disk, sector length, heads, sectors, cylinders)."""
    # With our image header whatever the description says, so that the geometry is known.
    with open(desc, encoding="utf-8") as f:
        lines = [" ".join(w for w in line.split() if w != "bare") if line.lstrip().startswith("disk")
                 else line for line in f.read().splitlines()]
    headed = os.path.join(tmp, "headed.desc")
    with open(headed, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    img = run_tool("mkptos", headed, os.path.join(tmp, "disk.img"))
    if img[:8] == b"VLMHDD1\0":
        sec, cyls, heads, spt = struct.unpack_from("<HHHH", img, 8)
        off = struct.unpack_from("<I", img, 16)[0]
        return img[off:], sec, heads, spt, cyls
    raise SystemExit("fuzz_seeds: %s: give the disk our image header (no 'bare')" % desc)


def ptos_volume(desc, tmp):
    """The volume fuzz target's form of an image: geometry and partition index, the partition
    table, then every PTOS sector that is not all zeros, numbered from the first cylinder of
    the first PTOS partition. One seed for each PTOS partition of the disk."""
    disk, sec, heads, spt, cyls = hdd_image(desc, tmp)
    # Geometry as the target derives it: heads 1 + b % 4, sectors 1 + b % 32, cylinders
    # 2 + b % 64.
    if not (heads <= 4 and spt <= 32 and 2 <= cyls <= 65):
        return []
    table = disk[sec:2 * sec]
    firsts = [struct.unpack_from("<H", table, e * 32 + 10)[0]
              for e in range(sec // 32) if table[e * 32 + 1] == 0xA0]
    if not firsts:
        return []
    base = firsts[0] * heads * spt * sec
    pieces = b""
    for n in range(min(65536, (len(disk) - base) // 256)):
        piece = disk[base + n * 256:base + n * 256 + 256]
        if any(piece):
            pieces += struct.pack(">H", n) + piece
    return [bytes([1 if sec == 512 else 0, heads - 1, spt - 1, cyls - 2, index]) + table + pieces
            for index in range(min(len(firsts), 4))]


def ptos_devlist(desc, tmp):
    disk, sec, heads, spt, cyls = hdd_image(desc, tmp)
    lens = {256: 0, 512: 1}
    if heads > 4 or spt >= 40 or cyls >= 40:
        return []
    g = bytes([lens[sec], heads, spt, cyls])
    return [g + g + bytes([0, 0x80, 0x00]) + disk + disk]


def mkptos_files(desc):
    """The files of a description as tools/mkptos holds them (each with .records)."""
    import importlib.machinery
    import importlib.util
    loader = importlib.machinery.SourceFileLoader("mkptos", os.path.join(ROOT, "tools", "mkptos"))
    spec = importlib.util.spec_from_loader("mkptos", loader)
    mk = importlib.util.module_from_spec(spec)
    loader.exec_module(mk)
    img = mk.Image()
    with open(desc, encoding="utf-8") as f:
        for words in mk.statements(f.read()):
            img.statement(words)
    return [f for e in img.entries if e[0] == "ptos" for f in e[1].files], mk


def sul_libraries(desc):
    files, mk = mkptos_files(desc)
    seeds = []
    for f in files:
        if isinstance(getattr(f, "library", None), mk.SulLibrary):
            data = b"".join(f.records)
            members = int.from_bytes(data[57:60], "big")
            seeds.append(struct.pack(">H", members) + data)
    return seeds


def ktb(entries, count=None, settings=True):
    n = len(entries) if count is None else count
    out = bytearray(b"ETK" + struct.pack("<H", n))
    for sj, office in sorted(entries):
        out += struct.pack("<HH", sj, office)
    for sj, office in sorted(entries, key=lambda e: e[1]):
        out += struct.pack("<HH", sj, office)
    if settings:
        out += bytes([0x01, 0x34, 0x12, 0x02])
    return bytes(out)


def fields():
    seeds = []
    for flags in (0, 1, 2, 4, 8 | 16):
        for n, dec, body in ((5, 2, bytes.fromhex("F1F2F3F4C5")),
                             (5, 0, bytes.fromhex("F0F0F0F1D2")),
                             (7, 1, bytes.fromhex("1234567C")),
                             (4, 0, bytes.fromhex("FFFFFF85"))):
            seeds.append(bytes([flags, 0xDC, n, dec + 2]) + struct.pack("<d", 12.5) + body)
    return seeds


# Fields of EBCDIC text, a JEF run, an IBM SO/SI run and Shift-JIS text.
KANJI_BODIES = [b"TANAKA SHOJI".decode().encode("cp037"),
                bytes.fromhex("E3C1D5C1D2C1 28C5C4C3E6BEA6BBF629 40F1F2"),
                bytes.fromhex("0E4FF0 4F4F 0F C1C2"),
                "タナカ　商事 ABC".encode("cp932")]


def main(argv):
    if len(argv) < 2:
        sys.stdout.write(__doc__)
        return 2
    kind, outdir, args = argv[0], argv[1], argv[2:]
    seeds = []
    with tempfile.TemporaryDirectory() as tmp:
        if kind == "raw":
            for p in args:
                with open(p, "rb") as f:
                    seeds.append(f.read())
        elif kind == "mkimage":
            ext = args[0]
            for p in args[1:]:
                if not p.endswith(".desc"):
                    with open(p, "rb") as f:
                        seeds.append(f.read())
                    continue
                with open(p, encoding="utf-8") as f:
                    text = "\n".join(l for l in f.read().splitlines()
                                     if not l.lstrip().startswith("format"))
                desc = os.path.join(tmp, "x.desc")
                with open(desc, "w", encoding="utf-8") as f:
                    f.write(text + "\n")
                seeds.append(run_tool("mkimage", desc, os.path.join(tmp, "x." + ext)))
        elif kind == "mkplan":
            for p in args:
                out = os.path.join(tmp, "x.lp")
                run_tool("mkplan", p, out)
                k = 1
                while os.path.exists(out if k == 1 else "%s.%d" % (out, k)):
                    with open(out if k == 1 else "%s.%d" % (out, k), "rb") as f:
                        seeds.append(f.read())
                    os.remove(out if k == 1 else "%s.%d" % (out, k))
                    k += 1
        elif kind == "settings":
            seeds = [s.encode("cp932") for s in (
                "; diskettes and disks\n[fd0]\nimage = disks\\work.d88 ; a comment\nletter = A\n"
                "protect = 0\nformat = auto\n[fd1]\nletter = B\nraw = 2hd1232\nformat = raw\n"
                "[hd0]\nimage = disks\\ptos.hdd\nsectorsize = 256\nheads = 8\nsectors = 32\n",
                "# hash comment\r\n[HD1]\r\nImage=C:\\x.hdd\r\nFormat=hdd\r\n[fd3]\r\nprotect=1\r\n",
                "[fd0]\nnonsense\n")]
        elif kind == "prefix":
            head = bytes.fromhex(args[0])
            for p in args[1:]:
                with open(p, "rb") as f:
                    seeds.append(head + f.read())
        elif kind == "diskette":
            head = bytes.fromhex(args[0])
            for p in args[1:]:
                seeds.append(head + d88_to_raw_8inch(run_tool("mkimage", p, os.path.join(tmp, "d.d88"))))
        elif kind == "ptos-volume":
            for p in args:
                seeds += ptos_volume(p, tmp)
        elif kind == "ptos-devlist":
            for p in args:
                seeds += ptos_devlist(p, tmp)
        elif kind == "sul-library":
            for p in args:
                seeds += sul_libraries(p)
        elif kind == "ktb":
            seeds = [ktb([]), ktb([(0xF040, 0x7921)]),
                     ktb([(0xF040 + i, 0x7921 + i) for i in range(40)]),
                     ktb([(0xF040, 0x7921)], count=2000), ktb([(0xF040, 0x7921)], settings=False)]
        elif kind == "fields":
            seeds = fields()
        elif kind == "kanji":
            for k in range(12):
                for b in KANJI_BODIES:
                    seeds.append(bytes([k, 1 + k % 3 | (k & 1) << 7, 40]) + b)
        elif kind == "kanji-tables":
            entries = b"".join(struct.pack("<HH", sj, office) for sj, office in
                               ((0x8D82, 0x676B), (0x8760, 0x76DC), (0xF040, 0x7921)))
            for k in range(12):
                for b in KANJI_BODIES:
                    for bits in (0x10, 0x13, 0x34 | 0x80):
                        seeds.append(bytes([k, bits, 40, 3 if bits & 2 else 0]) +
                                     (entries if bits & 2 else b"") + b)
        else:
            sys.stderr.write("fuzz_seeds: unknown kind %s\n" % kind)
            return 2
    if os.path.isdir(outdir):
        shutil.rmtree(outdir)
    os.makedirs(outdir)
    for i, s in enumerate(seeds):
        with open(os.path.join(outdir, "seed-%03d" % i), "wb") as f:
            f.write(s)
    if not seeds:
        sys.stderr.write("fuzz_seeds: no seed made for %s\n" % outdir)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
