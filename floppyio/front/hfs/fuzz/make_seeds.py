#!/usr/bin/env python3
"""Seeds of the HFS fuzz targets from the volumes the tests read (make_volumes.py):

    make_seeds.py VOLUMES_DIR SEEDS_DIR

Each volume is cut after its catalog and extents files (the targets zero-fill the rest);
the writer's seeds carry one leading byte of its own. MACINFO seeds are small lists.
"""
import os
import struct
import sys


def head(img):
    with open(img, "rb") as f:
        d = f.read(1 << 21)
    start = 0
    if d[:2] == b"ER":
        # The Apple_HFS entry of the partition map.
        for i in range(1, 8):
            e = d[i * 512:(i + 1) * 512]
            if e[:2] == b"PM" and e[48:57] == b"Apple_HFS":
                start = struct.unpack(">I", e[8:12])[0]
    m = d[(start + 2) * 512:(start + 2) * 512 + 162]
    blk, alst = struct.unpack(">I", m[20:24])[0], struct.unpack(">H", m[28:30])[0]
    end = 0
    for base in (134, 150):
        for i in range(3):
            st, ct = struct.unpack(">HH", m[base + 4 * i:base + 4 + 4 * i])
            end = max(end, (start + alst) * 512 + (st + ct) * blk)
    return d[:end]


def write(dirname, seeds):
    os.makedirs(dirname, exist_ok=True)
    for f in os.listdir(dirname):
        os.remove(os.path.join(dirname, f))
    for i, s in enumerate(seeds):
        with open(os.path.join(dirname, "seed-%03d" % i), "wb") as f:
            f.write(s)


def main():
    vols, out = sys.argv[1:3]
    heads = [head(os.path.join(vols, n + ".img")) for n in ("fd1440", "dd800", "blank800", "holes800", "cd")]
    write(os.path.join(out, "hfs_read_fuzz"), heads)
    write(os.path.join(out, "hfs_write_fuzz"), [bytes([i]) + h for i, h in enumerate(heads)])
    write(os.path.join(out, "macinfo_fuzz"), [
        b"[MACINFO]\r\nmacInfoVer=3\r\nautoExt=doc,xls,xlw\r\n1,1,txt,TEXT,ttxt,Text,Plain text\r\n",
        b"1,0,jpg,JPEG,ogle,\x8ag\x91\x9c,\r\n0,1,,,,\r\nD,jpg,JPEG,ogle\r\n",
        "D,doc,W8BN,MSWD\r\nD,xls\r\n表示ファイル名".encode("cp932"),
    ])
    with open(os.path.join(out, "hfs-seeds.stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
