#!/usr/bin/env python3
"""Outside check of figwright's layout-data set, written from the file layout alone.

Runs figwright_writeset to write the sample set, builds the bytes the LD and LI files must hold
from this script's own description of that set, compares them byte for byte, and reads the
files back with a small reader of its own.

usage: figwright_ld_peer.py BIN_DIR
"""
import os
import struct
import subprocess
import sys
import tempfile

REC = 158


def record(t, cnt=0, pts=(0,) * 8, hor=0, per=0, z=0, carry=0, arrays=False, line=(0, 0, 0, 0, 0, 0),
           fill=(0,) * 11, fillinfo=False, moji=0, kazari=False):
    b = bytearray(REC)
    struct.pack_into('<hhh', b, 0, REC, t, cnt)
    struct.pack_into('<8i', b, 6, *pts)
    struct.pack_into('<hhih', b, 38, hor, per, z, carry)
    struct.pack_into('<II', b, 50, 1 if arrays else 0, 1 if arrays else 0)
    struct.pack_into('<6h', b, 58, *line)
    struct.pack_into('<11h', b, 70, *fill)
    struct.pack_into('<I', b, 126, 1 if fillinfo else 0)
    struct.pack_into('<H', b, 144, moji)
    struct.pack_into('<I', b, 146, 1 if kazari else 0)
    return bytes(b)


def polyline(z, pts, hor, per):
    body = record(13, len(pts), hor=hor, per=per, z=z, carry=0x1234, arrays=True, line=(0, 1, 2, 3, 0, 10))
    return body + b''.join(struct.pack('<i', x) for x, _ in pts) + b''.join(struct.pack('<i', y) for _, y in pts)


def expected_set():
    kz_frame = bytes([100, 0, 100, 0, 100, 0]) + bytes(0xA0 + i for i in range(6, 34))
    fill = (255, 0, 0, 0, 101, 0, 0, 0, 0, 0, 0)
    rect = (record(3, pts=(10, 10, 200, 100, 0, 0, 0, 0), hor=2, per=5, z=2, line=(1, 0, 0, 0, 0, 0), fill=fill,
                   fillinfo=True)
            + b'HDR-carry!' + struct.pack('<HI', 3, 1) + bytes(range(1, 25)))
    g0 = [polyline(1, [(0, 0), (100, 0), (100, 100)], 2, 5), rect,
          record(0, cnt=1, hor=2, per=5),
          polyline(3, [(300, 300), (400, 300), (400, 400), (300, 400), (300, 350)], 2, 5),
          record(1, hor=2, per=5)]
    g1 = [record(24, pts=(1000, 2000, -1, -1, 0, 0, 0, 0), hor=3, per=4, z=7),
          record(23, pts=(1000, 2000, 0, 0, 0, 0, 0, 0), hor=3, per=4, line=(0, 0, 5, 6, 0, 0), moji=0x82A0,
                 kazari=True) + kz_frame,
          record(23, pts=(1200, 2000, 0, 0, 0, 0, 0, 0), hor=3, per=4, moji=0x41, kazari=True) + kz_frame,
          record(25, hor=3, per=4),
          polyline(8, [(1, 1), (500, 500)], 3, 4)]
    groups = [(2, 5, list(range(0, 5))), (3, 4, list(range(5, 10)))]
    figs = g0 + g1
    gdat = b''
    gtbl = b''
    for hor, per, members in groups:
        gtbl += struct.pack('<I', len(gdat))
        gdat += struct.pack('<iHH', len(members), hor, per) + b''.join(struct.pack('<I', m) for m in members)
    ftbl = b''
    fdat = b''
    for f in figs:
        ftbl += struct.pack('<I', len(fdat))
        fdat += f
    ld = b'ZQLDv3' + struct.pack('<4I', len(gtbl), len(gdat), len(ftbl), len(fdat)) + gtbl + gdat + ftbl + fdat
    # The index: keys 5, 2, 5, 1 put in order by the exchange sort of the layout description.
    idx = [(5, 50), (2, 20), (5, 51), (1, 10)]
    for i in range(len(idx) - 1):
        for j in range(i + 1, len(idx)):
            if idx[i][0] > idx[j][0]:
                idx[i], idx[j] = idx[j], idx[i]
    li = struct.pack('<I', len(idx)) + b''.join(struct.pack('<ii', k, v) for k, v in idx)
    return ld, li, idx


def read_set(ld, li):
    """A reader of our own: the groups with their figure records' type, count and first point."""
    assert ld[:6] == b'ZQLDv3', 'magic'
    gt, gd, ft, fd = struct.unpack_from('<4I', ld, 6)
    base_gd = 22 + gt
    base_ft = base_gd + gd
    base_fd = base_ft + ft
    out = []
    for g in range(gt // 4):
        off, = struct.unpack_from('<I', ld, 22 + 4 * g)
        n, hor, per = struct.unpack_from('<iHH', ld, base_gd + off)
        nums = struct.unpack_from('<%dI' % n, ld, base_gd + off + 8)
        recs = []
        for k in nums:
            foff, = struct.unpack_from('<I', ld, base_ft + 4 * k)
            size, t, cnt = struct.unpack_from('<hhh', ld, base_fd + foff)
            assert size == REC
            x1, y1 = struct.unpack_from('<ii', ld, base_fd + foff + 6)
            recs.append((t, cnt, x1, y1))
        out.append((hor, per, recs))
    n, = struct.unpack_from('<I', li, 0)
    entries = [struct.unpack_from('<ii', li, 4 + 8 * i) for i in range(n)]
    return out, entries


def main():
    bindir = sys.argv[1]
    exe = os.path.join(bindir, 'figwright_writeset')
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([exe, os.path.join(d, 'AB123.TMP')], check=True)
        names = sorted(os.listdir(d))
        assert names == ['LD123.TMP', 'LI123.TMP'], names
        ld = open(os.path.join(d, 'LD123.TMP'), 'rb').read()
        li = open(os.path.join(d, 'LI123.TMP'), 'rb').read()
    want_ld, want_li, idx = expected_set()
    for name, got, want in (('LD', ld, want_ld), ('LI', li, want_li)):
        if got != want:
            at = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), min(len(got), len(want)))
            print('%s differs at byte %d (%d bytes, expected %d)' % (name, at, len(got), len(want)))
            return 1
    groups, entries = read_set(ld, li)
    assert [(h, p, [r[0] for r in recs]) for h, p, recs in groups] == [(2, 5, [13, 3, 0, 13, 1]),
                                                                     (3, 4, [24, 23, 23, 25, 13])], groups
    assert groups[1][2][0][1:] == (0, 1000, 2000)
    assert entries == idx
    print('LD and LI files agree byte for byte with the layout (%d and %d bytes)' % (len(ld), len(li)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
