#!/usr/bin/env python3
"""Outside check of the dump view's lines: the dump of a file, whole and by records of 16
bytes, against xxd -g1 -c16 -u of the same bytes (addresses and hexadecimal exactly, the
characters wherever xxd prints one), and the EBCDIC display's letters and digits against
xxd -E. Usage: dump_peer.py DUMPTOOL WORKDIR. Exit 77 when xxd is missing."""
import os
import random
import shutil
import subprocess
import sys


def xxd(path, *extra):
    out = subprocess.run(["xxd", "-g1", "-c16", "-u", *extra, path], check=True,
                         capture_output=True).stdout.decode("latin-1")
    rows = []
    for line in out.splitlines():
        addr, rest = line.split(": ", 1)
        hexpart, chars = rest[:48], rest[49:]
        rows.append((int(addr, 16), hexpart.split(), chars))
    return rows


def ours(tool, path, reclen, ebcdic):
    out = subprocess.run([tool, path, str(reclen), "1" if ebcdic else "0"], check=True,
                         capture_output=True).stdout.decode("latin-1")
    lines = out.splitlines()
    assert lines[0].startswith("           +0 +1"), lines[0]
    rows = []
    for line in lines[2:]:
        assert len(line) == 79 and line.endswith(" |"), repr(line)
        addr = int(line[0:8], 16)
        hexpart = line[10:58].split()
        chars = line[61:77]
        rows.append((addr, hexpart, chars[:len(hexpart)]))
    return rows


def check(tool, path, failures):
    size = os.path.getsize(path)
    ref = xxd(path)
    refe = xxd(path, "-E")
    for reclen in (0, 16):
        for ebcdic in (False, True):
            got = ours(tool, path, reclen, ebcdic)
            want = refe if ebcdic else ref
            if len(got) != len(want):
                failures.append(f"{path} {reclen} {ebcdic}: {len(got)} lines, xxd {len(want)}")
                continue
            for i, ((ga, gh, gc), (wa, wh, wc)) in enumerate(zip(got, want)):
                wantaddr = wa if reclen == 0 else 0
                if ga != wantaddr or gh != wh:
                    failures.append(f"{path} {reclen} line {i}: {ga:08X} {gh} / {wantaddr:08X} {wh}")
                    break
                for g, w in zip(gc, wc):
                    if ebcdic:
                        # upper-case letters and digits: the office code keeps katakana
                        # where EBCDIC has lower case
                        if (w.isupper() or w.isdigit()) and w.isascii() and g != w:
                            failures.append(f"{path} EBCDIC line {i}: {gc!r} / {wc!r}")
                            break
                    elif w != "." and g != w:
                        failures.append(f"{path} line {i}: {gc!r} / {wc!r}")
                        break
    return size


def main():
    if shutil.which("xxd") is None:
        return 77
    tool, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    rnd = random.Random(1)
    files = {
        "all.bin": bytes(range(256)) * 3,
        "forty.bin": bytes(rnd.randrange(256) for _ in range(40)),
        "text.bin": "ＡＢＣ abc 123 ｱｲｳ\r\n".encode("cp932") * 9,
        "ebcdic.bin": "HELLO WORLD 0123456789 SALES".encode("cp500"),
        "one.bin": b"\x00",
    }
    failures = []
    for name, data in files.items():
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        check(tool, path, failures)
    for f in failures[:20]:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
