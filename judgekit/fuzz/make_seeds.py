#!/usr/bin/env python3
"""Seeds of judgekit's fuzz targets from the corpus images, in each target's input form.

    make_seeds.py OUTDIR

judge_fuzz: layout byte, flag byte, the image's first sectors in raw order (mkfs.fat, hformat,
mkfs.cpm and tools/mkimage images); mac_fuzz: the first 64 KB of hformat and mkfs.fat block
images; checks_fuzz: zone bytes, a name and sectors with the marks of the checks.
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.dont_write_bytecode = True  # no cache files beside the sources
sys.path.insert(0, os.path.join(ROOT, "tools"))
import hfshome  # noqa: E402


def sh(cmd, cwd, env):
    subprocess.run(cmd, shell=True, check=True, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def raw(path, n):
    with open(path, "rb") as f:
        return f.read(n)


def main():
    out = sys.argv[1]
    tmp = tempfile.mkdtemp()
    dirs = {k: os.path.join(out, k) for k in ("judge_fuzz", "mac_fuzz", "checks_fuzz")}
    for d in dirs.values():
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    seeds = {k: [] for k in dirs}
    try:
        make(tmp, seeds)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for k, lst in seeds.items():
        for i, b in enumerate(lst):
            with open(os.path.join(dirs[k], "seed-%03d" % i), "wb") as f:
                f.write(b)


def make(tmp, seeds):
    # hformat runs with a HOME of this run's own (hfsutils keep their state there).
    with hfshome.private() as env:
        sh("mkfs.fat -C -M 0xF0 f144.img 1440", tmp, env)
        seeds["judge_fuzz"].append(bytes([0, 0]) + raw(os.path.join(tmp, "f144.img"), 12288))
        sh("mkfs.fat -C -M 0xF9 f720.img 720", tmp, env)
        seeds["judge_fuzz"].append(bytes([1, 0]) + raw(os.path.join(tmp, "f720.img"), 8192))
        sh("head -c 1474560 /dev/zero > h.img && hformat -l J h.img", tmp, env)
        seeds["judge_fuzz"].append(bytes([0, 1]) + raw(os.path.join(tmp, "h.img"), 4096))
        with open(os.path.join(tmp, "diskdefs"), "w") as f:
            f.write("diskdef jk2dd\n  seclen 512\n  tracks 160\n  sectrk 9\n  blocksize 2048\n"
                    "  maxdir 64\n  skew 0\n  boottrk 1\n  os 2.2\nend\n")
        sh("head -c 737280 /dev/zero | tr '\\0' '\\345' > c.img && mkfs.cpm -f jk2dd c.img && "
           "echo hi > hi.txt && cpmcp -f jk2dd c.img hi.txt 0:HI.TXT", tmp, env)
        seeds["judge_fuzz"].append(bytes([1, 2]) + raw(os.path.join(tmp, "c.img"), 9728))
        # A MINI5 directory on sector 8 of a 720 KB disk; the IBM index track with DR1.
        s = bytearray([0xE5]) * 4608
        s[3584:3589] = b"MINI5"
        seeds["judge_fuzz"].append(bytes([1, 0]) + bytes(s))
        s = bytearray([0xE5]) * (26 * 128 + 26 * 256)
        s[26 * 128 + 1:26 * 128 + 4] = b"DR1"
        seeds["judge_fuzz"].append(bytes([9, 2]) + bytes(s))
        for maker in ("hformat -l J b.img", "mkfs.fat b.img"):
            sh("rm -f b.img && truncate -s 4M b.img && " + maker, tmp, env)
            seeds["mac_fuzz"].append(raw(os.path.join(tmp, "b.img"), 65536))
        for zone, name, body in ((b"\x0c\x02\x09", b"MINI5", b"MINI5" + b"\xe5" * 27),
                                 (b"\x0d\x03\x08", b"ROOT", b"\x50JWPDOC"),
                                 (b"\x0c\x02\x09", b"", b"\x00HELLO   TXT" + b"\x00" * 4 +
                                  b"\x02\x00\x03\x00" + b"\x00" * 12 + b"\xe5" * 480)):
            seeds["checks_fuzz"].append(zone + bytes([len(name)]) + name + body)


if __name__ == "__main__":
    main()
