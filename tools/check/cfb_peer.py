#!/usr/bin/python3
"""Outside check of our compound files: python3-olefile reads what cfbtool packs (mini
streams, a stream at the cutoff, and a file over 7 MB with DIFAT sectors), and cfbtool reads
back the same bytes.

usage: cfb_peer.py CFBTOOL WORKDIR     (exit 77 when olefile is missing)
"""
import os
import random
import subprocess
import sys

try:
    import olefile
except ImportError:
    print("cfb_peer: python3-olefile is not installed (tools/setup installs it); skipped")
    sys.exit(77)


def main():
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    rnd = random.Random(12)
    sizes = {"Zero": 0, "Tiny": 5, "Mini": 4095, "Cutoff": 4096, "Sector": 70001,
             "Huge": 7_600_000}
    files = []
    for name, size in sizes.items():
        path = os.path.join(work, name + ".bin")
        with open(path, "wb") as f:
            f.write(bytes(rnd.getrandbits(8) for _ in range(min(size, 4096))) * (size // 4096 + 1))
        with open(path, "r+b") as f:
            f.truncate(size)
        files.append((name, path))
    out = os.path.join(work, "all.cfb")
    subprocess.run([tool, "pack", out] + ["%s=%s" % nf for nf in files], check=True)
    fails = 0
    ole = olefile.OleFileIO(out)
    listed = sorted(e[0] for e in ole.listdir())
    if listed != sorted(sizes):
        print("olefile lists", listed)
        fails += 1
    with open(out, "rb") as f:
        hdr = f.read(512)
    fat_sectors = int.from_bytes(hdr[44:48], "little")
    difat_sectors = int.from_bytes(hdr[72:76], "little")
    if fat_sectors <= 109 or difat_sectors < 1:
        print("expected DIFAT sectors: FAT %d, DIFAT %d" % (fat_sectors, difat_sectors))
        fails += 1
    for name, path in files:
        want = open(path, "rb").read()
        got = ole.openstream(name).read()
        if got != want:
            print("olefile: %s differs (%d of %d bytes)" % (name, len(got), len(want)))
            fails += 1
        ours = subprocess.run([tool, "cat", out, name], check=True, capture_output=True).stdout
        if ours != want:
            print("cfbtool: %s differs" % name)
            fails += 1
    ole.close()
    print("cfb_peer: %d streams, FAT sectors %d, DIFAT sectors %d: %s"
          % (len(files), fat_sectors, difat_sectors, "ok" if not fails else "%d failures" % fails))
    sys.exit(1 if fails else 0)


if __name__ == "__main__":
    main()
