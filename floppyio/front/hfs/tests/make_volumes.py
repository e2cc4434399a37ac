#!/usr/bin/env python3
"""Makes the HFS volumes the tests read, with hfsutils (hformat, hmkdir, hcopy, hdel) and
genisoimage, and records what hfsutils says about them.

    make_volumes.py OUTDIR [NAME...]

For each volume NAME: OUTDIR/NAME.img, OUTDIR/NAME.list and OUTDIR/NAME.files/. The list holds,
folder by folder in catalog order, a line "D <path>" (names joined by ':' from the root,
hex-escaped) and then hls -l -i -a -U -N's lines for that folder. NAME.files/<id> is hcopy -r's
copy of every file with a data fork. Exit 77 when a tool is missing.
"""
import os
import shutil
import struct
import subprocess
import sys

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools")
sys.dont_write_bytecode = True  # no cache files beside the sources
sys.path.insert(0, TOOLS)
import hfshome  # noqa: E402

VOLUMES = {
    # name: (sectors, kind)
    "fd1440": (2880, "full"),
    "dd800": (1600, "small"),
    # hformat makes nothing under 800K: tools/mkhfs lays this one, hfsutils fills it.
    "dd720": (1440, "small"),
    "blk100": (210000, "big"),
    "blank800": (1600, "blank"),
    "blank34m": (69632, "blank"),
    "holes800": (1600, "holes"),
}


def run(args, env):
    r = subprocess.run(args, capture_output=True, env=env)
    if r.returncode != 0:
        raise SystemExit("failed: %r: %s" % (args, r.stderr.decode("latin-1")))
    return r.stdout


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def macbinary(name, ftype, creator, data, rsrc):
    h = bytearray(128)
    h[1] = len(name)
    h[2:2 + len(name)] = name
    h[65:69] = ftype
    h[69:73] = creator
    struct.pack_into(">II", h, 83, len(data), len(rsrc))
    struct.pack_into(">II", h, 91, 0xB0000000, 0xB0000000)
    h[122] = 129
    h[123] = 129
    struct.pack_into(">H", h, 124, crc16(bytes(h[:124])))

    def pad(b):
        return b + b"\0" * ((-len(b)) % 128)

    return bytes(h) + pad(data) + pad(rsrc)


def content(i, n):
    line = ("line %d of file %d\n" % (i, i)).encode()
    return (line * (n // len(line) + 1))[:n]


class Maker:
    # ENV: hfsutils' environment, with the HOME of this volume's session (hfshome).
    def __init__(self, out, name, env):
        self.out = out
        self.name = name
        self.env = env
        self.img = os.path.join(out, name + ".img")
        self.tmp = os.path.join(out, name + ".tmp")
        shutil.rmtree(self.tmp, ignore_errors=True)
        os.makedirs(self.tmp)
        self.n = 0

    def h(self, *args):
        return run([a if isinstance(a, bytes) else a.encode() for a in args], self.env)

    def put(self, macpath, data, mode="-r"):
        self.n += 1
        src = os.path.join(self.tmp, "src%d" % self.n)
        with open(src, "wb") as f:
            f.write(data)
        self.h("hcopy", mode, src, macpath)
        os.remove(src)

    def put_mac(self, folder, name, ftype, creator, data, rsrc):
        self.put(folder.encode() + name, macbinary(name, ftype, creator, data, rsrc), "-m")

    def free_bytes(self):
        out = self.h("hvol").decode("latin-1")
        for line in out.splitlines():
            if "bytes free" in line:
                return int(line.split()[2])
        return 0


def populate(m, kind):
    if kind == "blank":
        return
    if kind == "holes":
        # Eight runs, every other one freed again: free space in four runs of about
        # 40 blocks and nothing else.
        for i in range(8):
            m.put(":run%d" % i, b"r" * 40 * 512)
        m.put(":rest", b"\0" * m.free_bytes())
        for i in range(0, 8, 2):
            m.h("hdel", ":run%d" % i)
        return
    sjis = ["日本語ファイル.txt", "ﾃｽﾄ文書", "表計算シート", "ソ連表示"]
    if kind == "small":
        files, fill = 60, 400
    elif kind == "big":
        files, fill = 400, 3000
    else:
        files, fill = 220, 300
    m.h("hmkdir", ":A")
    m.h("hmkdir", ":A:B")
    m.h("hmkdir", ":A:B:C")
    m.h("hmkdir", ":roman")
    m.h("hmkdir", b":" + "漢字".encode("cp932"))
    for i in range(files):
        m.put(":file%03d.txt" % i, content(i, fill + (i * 37) % 500))
    for i, nm in enumerate(sjis):
        m.put(b":" + nm.encode("cp932"), content(1000 + i, 700 + i))
    m.put(b":" + "漢字".encode("cp932") + b":" + "中の文書".encode("cp932"), content(1100, 900))
    for c in range(0x80, 0x100, 3):
        m.put(b":roman:n" + bytes([c]) + b"x", content(c, 100 + c))
    for c in (0x20, 0x21, 0x2E, 0x7E):
        m.put(b":roman:s" + bytes([c]) + b"ym", content(c, 50))
    m.put(":A:a1.txt", content(2001, 1200))
    m.put(":A:B:b1.txt", content(2002, 1300))
    m.put(":A:B:C:deep.txt", content(2003, 2500))
    m.put(":A:B:C:deep2.bin", bytes(range(256)) * 9)
    # Resource forks, one file with only a resource fork, an empty file, the Finder's Desktop
    # file and names that begin like it.
    m.put_mac(":", b"WithRsrc", b"TEXT", b"ttxt", content(3001, 1500), b"RSRC" * 300)
    m.put_mac(":A:", b"AppLike", b"APPL", b"ABCD", content(3002, 600), b"\x01\x02" * 900)
    m.put_mac(":", b"OnlyRsrc", b"rsrc", b"RSED", b"", b"R" * 800)
    m.put_mac(":", b"Desktop", b"FNDR", b"ERIK", content(3003, 300), b"D" * 100)
    m.put_mac(":A:", b"Desktop", b"FNDR", b"ERIK", content(3004, 300), b"")
    m.put(":Empty", b"")
    for nm in ("D", "Desk", "Deskto", "Desktop2"):
        m.put(":" + nm, content(4000 + len(nm), 64))
    # A data fork in extents-overflow records: one-block holes, the rest of the volume filled.
    for i in range(12):
        m.put(":frag%02d" % i, b"f" * 512)
    free = m.free_bytes()
    m.put(":filler", b"\0" * max(0, free - 12 * 4096))
    free = m.free_bytes()
    if free > 0:
        m.put(":filler2", b"\0" * free)
    for i in range(0, 12, 2):
        m.h("hdel", ":frag%02d" % i)
    m.put(":Scattered", content(5000, 6 * 512 - 100))
    m.h("hdel", ":filler")
    if free > 0:
        m.h("hdel", ":filler2")


def record(m):
    lines = []
    files = os.path.join(m.out, m.name + ".files")
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)

    def walk(path):
        lines.append(b"D " + path.hex().encode())
        out = m.h("hls", "-l", "-i", "-a", "-U", "-N", b":" + _glob_quoted(path) if path else b":")
        sub = []
        for line in out.splitlines():
            lines.append(line)
            parts = line.split(None, 2)
            if len(parts) < 3:
                continue
            ident, kind = parts[0], parts[1]
            if kind.startswith(b"d"):
                # "id d  N items  Mon DD HH:MM name"
                sub.append(line.split(None, 7)[7])
            elif kind.startswith(b"f"):
                full = (path + b":" if path else b"") + _name_of(line)
                m.h("hcopy", "-r", b":" + _glob_quoted(full), os.path.join(files, ident.decode()))
        for d in sub:
            walk((path + b":" if path else b"") + d)

    walk(b"")
    with open(os.path.join(m.out, m.name + ".list"), "wb") as f:
        f.write(b"\n".join(lines) + b"\n")


def _glob_quoted(path):
    # hcopy takes its source as a pattern.
    return b"".join(b"\\" + bytes([c]) if c in b"\\*?[]{}" else bytes([c]) for c in path)


def _name_of(line):
    # "     id f  TYPE/CREA  rsrc  data Mon DD HH:MM name": the name follows the eighth field.
    parts = line.split(None, 8)
    return parts[8] if len(parts) > 8 else b""


MKHFS = os.path.join(TOOLS, "mkhfs")
HFSUTILS_LEAST = 1600  # sectors: hmount refuses smaller files


def make_hd(out, name, sectors, kind, env):
    m = Maker(out, name, env)
    with open(m.img, "wb") as f:
        f.truncate(sectors * 512)
    if sectors >= HFSUTILS_LEAST:
        m.h("hformat", "-l", name, m.img)
    else:
        # The volume is what its MDB says; hmount only looks at the file's size, so the file
        # is padded while hfsutils works on it and cut back afterwards.
        run([sys.executable, MKHFS, "-l", name, m.img], env)
        os.truncate(m.img, HFSUTILS_LEAST * 512)
        m.h("hmount", m.img)
    populate(m, kind)
    record(m)
    m.h("humount")
    os.truncate(m.img, sectors * 512)
    shutil.rmtree(m.tmp, ignore_errors=True)


def make_cd(out, env):
    name = "cd"
    m = Maker(out, name, env)
    src = os.path.join(out, "cd.src")
    shutil.rmtree(src, ignore_errors=True)
    os.makedirs(os.path.join(src, "docs", "more"))
    for i in range(120):
        with open(os.path.join(src, "item%03d.txt" % i), "wb") as f:
            f.write(content(i, 300 + i * 11))
    with open(os.path.join(src, "docs", "readme.txt"), "wb") as f:
        f.write(content(7, 5000))
    with open(os.path.join(src, "docs", "more", "deep.txt"), "wb") as f:
        f.write(content(8, 70000))
    r = subprocess.run(["genisoimage", "-quiet", "-hfs", "-part", "-o", m.img, src], capture_output=True)
    if r.returncode != 0:
        raise SystemExit("genisoimage failed: " + r.stderr.decode("latin-1"))
    m.h("hmount", m.img, "1")
    record(m)
    m.h("humount")
    shutil.rmtree(src, ignore_errors=True)
    shutil.rmtree(m.tmp, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    for tool in ("hformat", "hcopy", "hls", "genisoimage"):
        if not shutil.which(tool):
            print("%s is missing (Debian hfsutils, genisoimage): skipped" % tool)
            sys.exit(77)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    names = sys.argv[2:] or list(VOLUMES) + ["cd"]
    for n in names:
        with hfshome.private(TZ="UTC") as env:
            if n == "cd":
                make_cd(out, env)
            else:
                make_hd(out, n, *VOLUMES[n], env)
    with open(os.path.join(out, "stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
