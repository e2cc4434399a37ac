#!/usr/bin/python3
"""Reads the index track (cylinder 0 head 0, 26 sectors of 128 bytes) of a floppy image file
(.BIN) by the published IBM diskette label layout, decoding EBCDIC with python's cp037 (or
ASCII with --ascii), and prints the labels as JSON.

usage: ibmlabels.py IMAGE [--ascii]
"""
import json
import struct
import sys


def main(argv):
    data = open(argv[1], "rb").read()
    codec = "ascii" if "--ascii" in argv else "cp037"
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


if __name__ == "__main__":
    sys.exit(main(sys.argv))
