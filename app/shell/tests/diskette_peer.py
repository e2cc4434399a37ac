#!/usr/bin/env python3
"""Reads the diskette images that the utility pages of tools/run-samples --screens worked on,
from the published D88 layout and the IBM diskette labels, and checks what each job left:

    diskette_peer.py SOURCE COPY FORMATTED VOLID OWNER

- SOURCE (drive A) was copied to COPY (drive B) as a whole and then reorganised: it holds
  the same files, each with the same data, and their extents follow one another from the
  first data sector without a gap; COPY still has the gap the deletion left, so the
  reorganisation moved something.
- COPY has SOURCE's volume label instead of its own.
- FORMATTED (drive C, a sample of 256-byte sectors) was formatted with 512-byte sectors: its
  volume label carries VOLID, OWNER and that density, no label names a file, and every track
  of cylinders 1 to 76 holds 15 sectors of 512 bytes.

Exit code 0 when all of it holds, else 1.
"""
import struct
import sys

SPT = 26  # sectors a track
EBCDIC = "cp037"


def tracks(path):
    """{(cylinder, head): {record: (size code, data)}} of a D88 image."""
    with open(path, "rb") as f:
        img = f.read()
    size = struct.unpack_from("<I", img, 0x1C)[0]
    out = {}
    for t in range(164):
        at = struct.unpack_from("<I", img, 0x20 + 4 * t)[0]
        if at == 0 or at >= size:
            continue
        count = struct.unpack_from("<H", img, at + 4)[0]
        sectors = {}
        for _ in range(count):
            c, h, r, n = img[at:at + 4]
            length = struct.unpack_from("<H", img, at + 14)[0]
            sectors[r] = (n, img[at + 16:at + 16 + length])
            at += 16 + length
        out[(t // 2, t % 2)] = sectors
    return out


class Diskette:
    def __init__(self, path):
        self.tracks = tracks(path)
        index = self.tracks[(0, 0)]
        vol = index[7][1][:80]
        self.ebcdic = vol[:4] != b"VOL1"
        self.vol1 = vol.decode(EBCDIC if self.ebcdic else "ascii", "replace")
        # Labels: sectors 8 to 26 of cylinder 0 head 0, then two a sector on head 1.
        raw = [index[s][1][:128] for s in range(8, SPT + 1)]
        for s in range(1, SPT + 1):
            data = self.tracks[(0, 1)].get(s, (0, b""))[1]
            raw += [data[:128], data[128:256]]
        self.labels = [l.decode(EBCDIC if self.ebcdic else "ascii", "replace") for l in raw if len(l) >= 80]

    def files(self):
        """{name: (first, end of data, last)} of the labels that name a file."""
        out = {}
        for l in self.labels:
            if l.startswith("HDR1"):
                out[l[5:22].rstrip()] = (self.sector(l[28:33]), self.sector(l[74:79]), self.sector(l[34:39]))
        return out

    @staticmethod
    def sector(cchss):
        """The logical sector of a CCHSS address."""
        c, h, s = int(cchss[0:2]), int(cchss[2]), int(cchss[3:5])
        return (c * 2 + h) * SPT + s - 1

    def data(self, first, end):
        out = b""
        for lsn in range(first, end):
            c, rest = divmod(lsn, 2 * SPT)
            h, s = divmod(rest, SPT)
            out += self.tracks[(c, h)][s + 1][1]
        return out


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    status = 0

    def check(ok, what):
        nonlocal status
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            status = 1

    src, copy, fmt = Diskette(argv[0]), Diskette(argv[1]), Diskette(argv[2])
    volid, owner = argv[3], argv[4]
    a, b = src.files(), copy.files()
    check(src.vol1[4:10] == copy.vol1[4:10],
          "diskette copy: B's volume label is A's (%r)" % copy.vol1[4:10].rstrip())
    check(sorted(a) == sorted(b) and len(a) > 1, "diskette copy: B holds A's files %s" % ", ".join(sorted(b)))
    same = [n for n in a if n in b and src.data(a[n][0], a[n][1]) == copy.data(b[n][0], b[n][1])]
    check(sorted(same) == sorted(a), "diskette copy and reorganisation: each file's data equal on A and B (%d)" % len(same))

    def gaps(files):
        ext = sorted((f[0], f[2]) for f in files.values())
        first = Diskette.sector("01001")
        return [(e[0], prev) for prev, e in zip([first - 1] + [x[1] for x in ext], ext) if e[0] != prev + 1]

    check(not gaps(a), "reorganisation: A's extents follow one another from sector 01001")
    check(bool(gaps(b)), "reorganisation: B (A before it) had a gap to close")

    check(fmt.vol1.startswith("VOL1") and fmt.vol1[4:10].rstrip() == volid,
          "format: volume id %r" % fmt.vol1[4:10].rstrip())
    check(fmt.vol1[37:51].rstrip() == owner, "format: owner id %r" % fmt.vol1[37:51].rstrip())
    check(not fmt.files(), "format: no label names a file (%s)" % ", ".join(sorted(fmt.files())))
    bad = [(c, h) for c in range(1, 77) for h in (0, 1)
           if sorted(fmt.tracks.get((c, h), {})) != list(range(1, 16))
           or any(n != 2 for n, _ in fmt.tracks[(c, h)].values())]
    check(not bad, "format: cylinders 1-76 hold 15 sectors of 512 bytes a track%s" %
          ("" if not bad else " (not %s)" % bad[:4]))
    check(fmt.vol1[75] == "2", "format: the volume label gives the 512-byte density (%r)" % fmt.vol1[75])
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
