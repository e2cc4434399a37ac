#!/bin/sh
# Image compression beside gzip -1, gzip -6 and xz -1 on the same files, in the same run: the
# special-format images our writers made (expanded from the fuzz seeds), a full 1.44 MB FAT
# floppy of text and a full PC-98 1.25 MB floppy, each as a plain image. Prints sizes, MB/s of
# compression and expansion (median of ROUNDS) and the ratios to gzip -1 / gunzip.
#   bench/binarc/compare.sh BUILD_DIR [ROUNDS]
set -eu
build=$(cd "$1" && pwd)
rounds=${2:-9}
src=$(cd "$(dirname "$0")/../.." && pwd)
tool="$build/bench/binarc/binarc_tool"
[ -x "$tool" ] || tool="$build/bin/binarc_tool"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
seeds="$src/judgekit/fuzz/seeds/image_fuzz"
"$tool" expand "$seeds/tjw2-2dd-v1" tjw2-2dd.bin
"$tool" expand "$seeds/tct-2hd-v2" tct-2hd.bin
"$tool" expand "$seeds/f1dc-2hd-v1" f1dc-2hd.bin
# Blank images of the system floppies, the Mac volume and TOA, made by sfmt here (TOA's
# template files are stand-ins: one byte repeated, as a blank system area would be).
python3 -c "
for n, size in (('POA2HDF.DAT', 332800), ('POA2DDF.DAT', 184320), ('BOA2HDF.DAT', 410624)):
    open(n, 'wb').write(bytes([0x40]) * size)
"
for fd in "4 1 tbt-2hd" "20 0 tbj" "1 2 tct-sys-2dd" "1 3 tct-sys-2hd" "18 0 mac" "19 0 toa-2hd" "19 1 toa-2dd"; do
  set -- $fd
  "$tool" format "$1" "$2" "$dir/$3.bin"
done
# Text files fill a 1.44 MB FAT floppy; a PC-98 1.25 MB floppy (1,232 sectors of 1,024 bytes)
# holds the same text.
python3 - <<'PY'
import random
r = random.Random(5)
words = [bytes(r.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(r.randint(2, 9))) for _ in range(3000)]
for i in range(14):
    with open("t%02d.txt" % i, "wb") as f:
        out = bytearray()
        while len(out) < 96000:
            out += b" ".join(r.choice(words) for _ in range(12)) + b"\r\n"
        f.write(out[:96000])
PY
mkfs.fat -C -M 0xF0 f144.img 1440 >/dev/null
mkfs.fat -C -S 1024 -s 1 -r 192 -M 0xFE f125.img 1232 >/dev/null
for f in t*.txt; do mcopy -i f144.img "$f" ::/ 2>/dev/null || true; mcopy -i f125.img "$f" ::/ 2>/dev/null || true; done
python3 - f144.img f144.bin 5 28 2 18 f125.img f125.bin 2 13 3 8 <<'PY'
import struct, sys
a = sys.argv[1:]
for i in range(0, len(a), 6):
    raw, out, fd, media, n, spt = a[i], a[i + 1], int(a[i + 2]), int(a[i + 3]), int(a[i + 4]), int(a[i + 5])
    body = open(raw, "rb").read()
    h = bytearray(512)
    h[0:16] = b"FDBINKALDERWYNE\0"
    h[16:21] = b".BIN\0"
    struct.pack_into("<hhhhhI", h, 192, fd, 27, 0, 0, 0, len(body))
    for z in range(3):
        struct.pack_into("<hhhh", h, 210 + 64 * z, 0, media, n, spt)
    open(out, "wb").write(bytes(h) + body)
PY
python3 - "$tool" "$rounds" tjw2-2dd.bin tct-2hd.bin f1dc-2hd.bin tbt-2hd.bin tbj.bin tct-sys-2dd.bin \
  tct-sys-2hd.bin mac.bin toa-2hd.bin toa-2dd.bin f144.bin f125.bin <<'PY'
import os, resource, statistics, subprocess, sys, time
tool, rounds, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
cpu = {}
def timed(cmd, out=None):
    t, c = [], []
    for _ in range(rounds):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        s = time.perf_counter()
        if out:
            with open(out, "wb") as f:
                subprocess.run(cmd, check=True, stdout=f)
        else:
            subprocess.run(cmd, check=True)
        t.append(time.perf_counter() - s)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        c.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
    cpu[tuple(cmd)] = statistics.median(c)
    return statistics.median(t)
for f in files:
    size = os.path.getsize(f)
    mb = size / 1e6
    ours_c = timed([tool, "compress", f, f + ".v1", "1"])
    ours_x = timed([tool, "expand", f + ".v1", f + ".x"])
    assert open(f, "rb").read() == open(f + ".x", "rb").read()
    g1 = timed(["gzip", "-1", "-c", f], f + ".g1")
    g6 = timed(["gzip", "-6", "-c", f], f + ".g6")
    x1 = timed(["xz", "-1", "-c", f], f + ".xz")
    gx = timed(["gzip", "-d", "-c", f + ".g1"], f + ".gx")
    print("%-13s %8d bytes | ours %8d (%.2f%%) %6.1f MB/s, expand %6.1f MB/s | gzip -1 %8d %6.1f MB/s"
          " | gzip -6 %8d | xz -1 %8d | gunzip %6.1f MB/s | compress ratio %.2f, expand ratio %.2f"
          % (f, size, os.path.getsize(f + ".v1"), 100.0 * os.path.getsize(f + ".v1") / size,
             mb / ours_c, mb / ours_x, os.path.getsize(f + ".g1"), mb / g1,
             os.path.getsize(f + ".g6"), os.path.getsize(f + ".xz"), mb / gx, ours_c / g1, ours_x / gx))
    # CPU time (user + system) of the same runs: ours flushes each output to the disk before
    # renaming it over its target, which the wall time includes and gzip does not do.
    cc = cpu[(tool, "compress", f, f + ".v1", "1")] / max(cpu[("gzip", "-1", "-c", f)], 1e-6)
    cx = cpu[(tool, "expand", f + ".v1", f + ".x")] / max(cpu[("gzip", "-d", "-c", f + ".g1")], 1e-6)
    print("%-13s cpu: compress ratio %.2f, expand ratio %.2f" % (f, cc, cx))
PY
