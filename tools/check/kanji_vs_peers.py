#!/usr/bin/env python3
"""Checks the kanji field routines (printed by kanji_peer_dump) against outside converters.

Kind 3 (IBM kanji): glibc iconv, IBM-930 <-> CP932, on every double-byte code both map.
Kinds 4-7 (JIS + 0x80 on each byte) and 8-10 (plain JIS): Python's shift_jis and euc_jp
codecs on every JIS X 0208 character.
Usage: kanji_vs_peers.py DUMP_PROGRAM TABLE_FOLDER
"""
import subprocess
import sys

SO, SI, EBCDIC_LF = 0x0E, 0x0F, 0x25
IBM_ONE_WAY = {0x676B: 0x8D82}  # the built-in special pair wins over the mapping


def iconv_lines(data, src, dst, sep):
    r = subprocess.run(["iconv", "-c", "-f", src, "-t", dst], input=data, capture_output=True)
    if r.returncode not in (0, 1):
        sys.exit("iconv failed: " + r.stderr.decode(errors="replace"))
    return r.stdout.split(sep)


def check_ibm(rows, ibm_rows):
    bad = compared = 0
    # Shift-JIS -> IBM.
    codes = [c for c, _, _ in rows]
    lines = iconv_lines(b"".join(bytes([c >> 8, c & 0xFF, 0x0A]) for c in codes),
                        "CP932", "IBM-930", bytes([EBCDIC_LF]))
    for (sj, office, back), line in zip(rows, lines):
        dbcs = bytes(b for b in line if b not in (SO, SI))
        peer = dbcs[0] << 8 | dbcs[1] if SO in line and len(dbcs) == 2 else None
        ours = office if office != 0x4040 or sj == 0x8140 else None  # 4040: no mapping
        if peer is None or ours is None:
            continue
        compared += 1
        if peer != ours:
            bad += 1
            if bad < 20:
                print("kind 3 SJIS %04X: iconv %04X ours %04X" % (sj, peer, ours))
    # IBM -> Shift-JIS.
    lines = iconv_lines(b"".join(bytes([SO, c >> 8, c & 0xFF, SI, EBCDIC_LF]) for c, _ in ibm_rows),
                        "IBM-930", "CP932", b"\n")
    for (ibm, sj), line in zip(ibm_rows, lines):
        if len(line) != 2 or line[0] < 0x81:
            continue
        peer = IBM_ONE_WAY.get(ibm, line[0] << 8 | line[1])
        compared += 1
        if peer != sj:
            bad += 1
            if bad < 40:
                print("kind 3 IBM %04X: iconv %04X ours %04X" % (ibm, peer, sj))
    return bad, compared


def check_jis(kind, rows):
    bad = compared = 0
    for sj, office, back in rows:
        try:
            euc = bytes([sj >> 8, sj & 0xFF]).decode("shift_jis").encode("euc_jp")
        except UnicodeError:
            continue
        if len(euc) != 2:
            continue
        if kind in (4, 5, 6) and euc == b"\xa1\xa1":
            want = 0x4040  # the blank of these kinds
        elif kind in (4, 5, 6, 7):
            want = euc[0] << 8 | euc[1]
        else:
            want = (euc[0] - 0x80) << 8 | (euc[1] - 0x80)
        compared += 1
        if office != want or back != sj:
            bad += 1
            if bad < 20:
                print("kind %d SJIS %04X: want %04X ours %04X back %04X" % (kind, sj, want, office, back))
    return bad, compared


def main():
    dump, folder = sys.argv[1], sys.argv[2]
    kinds = [3, 4, 5, 6, 7, 8, 9, 10]
    out = subprocess.run([dump, folder] + [str(k) for k in kinds], check=True,
                         capture_output=True, text=True).stdout
    rows = {k: [] for k in kinds}
    ibm_rows = []
    for line in out.splitlines():
        f = line.split()
        if f[0] == "I":
            ibm_rows.append((int(f[1], 16), int(f[2], 16)))
        else:
            rows[int(f[0])].append(tuple(int(x, 16) for x in f[1:]))
    status = 0
    for k in kinds:
        bad, compared = check_ibm(rows[k], ibm_rows) if k == 3 else check_jis(k, rows[k])
        # Every kind must meet most of JIS X 0208 (6,879 characters), or the check proves nothing.
        enough = compared >= 6800
        print("kind %d: %d codes compared, %d differ%s" % (k, compared, bad, "" if enough else " (too few)"))
        if bad or not enough:
            status = 1
    sys.exit(status)


if __name__ == "__main__":
    main()
