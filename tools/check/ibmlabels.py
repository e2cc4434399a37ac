#!/usr/bin/python3
"""Reads the index track (cylinder 0 head 0, 26 sectors of 128 bytes) of a floppy image file
(.BIN) by the published IBM diskette label layout, decoding EBCDIC with python's cp037 (or
ASCII with --ascii), and prints the labels as JSON.

With --cylinder the whole index cylinder is read by the header's zones (head 0, then head 1,
any sector size): ERMAP is sector 5 and VOL1 sector 7 of head 0, and the data-set labels are the
128-byte slots from sector 8 on whose identifier is HDR1 or DDR1 (a sector of 256 bytes or more
may hold several).

usage: ibmlabels.py IMAGE [--ascii] [--cylinder]
"""
import json
import struct
import sys


def main(argv):
    data = open(argv[1], "rb").read()
    codec = "ascii" if "--ascii" in argv else "cp037"
    if "--cylinder" in argv:
        return cylinder(data, codec)
    media, n, spt = struct.unpack_from("<hhh", data, 212)
    if n != 0 or spt != 26:
        print("ibmlabels: cylinder 0 head 0 is not 26 x 128 bytes", file=sys.stderr)
        return 1
    track = data[512:512 + 26 * 128]
    sec = [track[i * 128:(i + 1) * 128] for i in range(26)]
    text = lambda b: b.decode(codec, "replace")
    vol = sec[6]
    out = {
        "ermap": text(sec[4][0:5]),
        "vol1": {"id": text(vol[0:4]), "volume": text(vol[4:10]), "byte71": text(vol[71:72]),
                 "byte75": text(vol[75:76]), "byte79": text(vol[79:80])},
        "datasets": [],
    }
    for s in sec[7:]:
        out["datasets"].append({
            "id": text(s[0:4]),
            "name": text(s[5:22]).rstrip(" \0"),
            "recordLength": text(s[22:27]).strip(),
            "extentBegin": text(s[28:33]),
            "extentEnd": text(s[34:39]),
            "byte43": text(s[43:44]),
        })
    print(json.dumps(out, sort_keys=True))
    return 0


def label(s, text):
    return {
        "id": text(s[0:4]),
        "name": text(s[5:22]).rstrip(" \0"),
        "recordLength": text(s[22:27]).strip(),
        "extentBegin": text(s[28:33]),
        "recordCode": text(s[33:34]),
        "extentEnd": text(s[34:39]),
        "byte43": text(s[43:44]),
        "endOfData": text(s[74:79]),
        "dataRecordLength": text(s[53:57]).strip(),
    }


def cylinder(data, codec):
    text = lambda b: b.decode(codec, "replace")
    sectors = []  # (head, sector number, bytes)
    at = 512
    for head in (0, 1):
        media, n, spt = struct.unpack_from("<hhh", data, 212 + 64 * head)
        if n < 0 or n > 3 or spt < 1 or spt > 28:
            print("ibmlabels: zone %d is not a floppy track" % head, file=sys.stderr)
            return 1
        size = 128 << n
        for r in range(spt):
            sectors.append((head, r + 1, data[at:at + size]))
            at += size
    if at > len(data):
        print("ibmlabels: the image is shorter than its index cylinder", file=sys.stderr)
        return 1
    h0 = {r: b for h, r, b in sectors if h == 0}
    vol = h0[7]
    out = {
        "ermap": text(h0[5][0:5]),
        "vol1": {"id": text(vol[0:4]), "volume": text(vol[4:10]), "byte70": text(vol[70:71]),
                 "owner": text(vol[37:51]).rstrip(),
                 "byte71": text(vol[71:72]), "byte75": text(vol[75:76]),
                 "byte79": text(vol[79:80])},
        "datasets": [],
    }
    for h, r, b in sectors:
        if h == 0 and r < 8:
            continue
        for k in range(0, len(b) - 127, 128):
            slot = b[k:k + 128]
            if text(slot[0:4]) in ("HDR1", "DDR1"):
                out["datasets"].append(label(slot, text))
    print(json.dumps(out, sort_keys=True))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
