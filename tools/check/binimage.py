#!/usr/bin/python3
"""Independent reader of floppy image files (.BIN): a 512-byte header, then the disk's tracks.

Written from the published layout of the format alone, to check the files the C++ writes.

usage:
  binimage.py info IMAGE            header as JSON (fields, zones, sums, body length)
  binimage.py check IMAGE           exit 1 unless the file is a well-formed plain image:
                                    magic, ".BIN", reserved 0, body exactly dataSize bytes
  binimage.py raw IMAGE OUT         the body as a raw sector file (run-length records of
                                    archive version 1 decoded); exit 1 when it is not
                                    dataSize bytes
  binimage.py sector IMAGE C H R    one sector of the body, as hex
"""
import json
import struct
import sys

MAGIC = b"FDBINKALDERWYNE\0"
HEAD = 512


def text(b):
    return b.split(b"\0", 1)[0].decode("ascii", "replace")


def zone(h, z):
    at = 210 + 64 * z
    _, media, n, spt = struct.unpack_from("<hhhh", h, at)
    return {"media": media, "n": n, "spt": spt, "spare_zero": not any(h[at + 8:at + 64]) and
            h[at] == 0 and h[at + 1] == 0}


def track_bytes(zn):
    if zn["n"] < 0 or zn["n"] > 3 or zn["spt"] < 0:
        return None
    return (128 << zn["n"]) * zn["spt"]


def head_sum(h):
    b = bytearray(h[:HEAD])
    b[402] = b[403] = 0
    s = 0
    for i in range(510):
        s = (s + b[i]) & 0xFFFF
        b[402], b[403] = s & 0xFF, s >> 8
    return (~s) & 0xFFFF


def header(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < HEAD:
        raise ValueError("shorter than the header")
    h = data[:HEAD]
    fd, wp, sub, res, arc = struct.unpack_from("<hhhhh", h, 192)
    size, = struct.unpack_from("<I", h, 202)
    stored_sum, pflag = struct.unpack_from("<Hh", h, 402)
    zero_areas = [(65, 192), (206, 210), (421, 512)]
    info = {
        "magic": h[:16] == MAGIC,
        "ext": h[16:22] == b".BIN\0\0",
        "makeDate": text(h[22:34]), "makeTime": text(h[34:44]),
        "writeDate": text(h[44:56]), "writeTime": text(h[56:65]),
        "fdType": fd, "wpType": wp, "wpSubType": sub, "reserved": res, "arcVer": arc,
        "dataSize": size,
        "zones": [zone(h, z) for z in range(3)],
        "headSum": stored_sum, "headSumComputed": head_sum(h),
        # A floppy copy sums its header before the creation stamp (date and time) is put in.
        "headSumUnstamped": head_sum(h[:22] + bytes(22) + h[44:]),
        "passwordFlag": pflag, "password": h[406:421].hex(),
        "zeroAreas": all(not any(h[a:b]) for a, b in zero_areas),
        "bodyLength": len(data) - HEAD,
    }
    t = [track_bytes(z) for z in info["zones"]]
    if None not in t and t[2] > 0 and size >= t[0] + t[1]:
        rest = size - t[0] - t[1]
        info["cylinders"] = 1 + rest // (2 * t[2]) if rest % (2 * t[2]) == 0 else None
    return info, data


def decode_rle(body):
    out = bytearray()
    p = 0
    while p < len(body):
        if p + 3 > len(body):
            raise ValueError("record header cut at %d" % p)
        kind, n = body[p], struct.unpack_from("<H", body, p + 1)[0]
        p += 3
        if kind == 0:
            if p + n > len(body):
                raise ValueError("literal overruns the input")
            out += body[p:p + n]
            p += n
        elif kind == 1:
            out += body[p:p + 1] * n
            p += 1
        elif kind == 2:
            out += body[p:p + 2] * (n // 2)
            p += 2
        else:
            raise ValueError("unknown record kind %d" % kind)
    return bytes(out)


def body_of(info, data):
    body = data[HEAD:]
    if info["arcVer"] == 1:
        body = decode_rle(body)
    elif info["arcVer"] != 0:
        raise ValueError("archive version %d is not read here" % info["arcVer"])
    return body


def sector(info, body, c, h, r):
    z = info["zones"][0 if c == 0 and h == 0 else 1 if c == 0 else 2]
    sb = 128 << z["n"]
    t0 = track_bytes(info["zones"][0])
    t1 = track_bytes(info["zones"][1])
    t2 = track_bytes(info["zones"][2])
    if c == 0:
        off = (0 if h == 0 else t0) + (r - 1) * sb
    else:
        off = t0 + t1 + ((c - 1) * 2 + h) * t2 + (r - 1) * sb
    if off + sb > info["dataSize"]:
        raise ValueError("sector beyond dataSize")
    return body[off:off + sb]


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    cmd, path = argv[1], argv[2]
    try:
        info, data = header(path)
    except (OSError, ValueError) as e:
        print("binimage: %s: %s" % (path, e), file=sys.stderr)
        return 1
    if cmd == "info":
        print(json.dumps(info, ensure_ascii=False, sort_keys=True))
        return 0
    if cmd == "check":
        bad = [k for k in ("magic", "ext") if not info[k]]
        if info["reserved"] != 0:
            bad.append("reserved")
        if info["arcVer"] == 0 and info["bodyLength"] != info["dataSize"]:
            bad.append("body %d != dataSize %d" % (info["bodyLength"], info["dataSize"]))
        if bad:
            print("binimage: %s: %s" % (path, ", ".join(bad)), file=sys.stderr)
            return 1
        return 0
    try:
        body = body_of(info, data)
    except ValueError as e:
        print("binimage: %s: %s" % (path, e), file=sys.stderr)
        return 1
    if cmd == "raw":
        if len(body) != info["dataSize"]:
            print("binimage: body %d != dataSize %d" % (len(body), info["dataSize"]),
                  file=sys.stderr)
            return 1
        with open(argv[3], "wb") as f:
            f.write(body)
        return 0
    if cmd == "sector":
        try:
            print(sector(info, body, int(argv[3]), int(argv[4]), int(argv[5])).hex())
        except ValueError as e:
            print("binimage: %s" % e, file=sys.stderr)
            return 1
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
