#!/bin/sh
# Image compression beside gzip -1, gzip -6 and xz -1 on the same files, in the same run: the
# special-format images our writers made (expanded from the fuzz seeds), a full 1.44 MB FAT
# floppy of text and a full PC-98 1.25 MB floppy, each as a plain image. Prints sizes, MB/s of
# compression and expansion and the ratios to gzip -1 / gunzip, whole processes timed by
# farm-bench (ours and the yardstick in turn, the median of ROUNDS pairs), wall and CPU time.
# Ours makes every output durable before it replaces the file (one fdatasync of the file, then
# the rename); gzip -c does neither, so the same pair is also timed against gzip writing its
# file with --synchronous (an fsync of the output), the durable yardstick. A line for process
# start alone (our tool with no work against gzip --version) comes first.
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
import os, re, shlex, subprocess, sys
tool, rounds, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def pair(a, b):
    """farm-bench over A and B in turn: medians of A's wall and CPU seconds and of A/B (wall, cpu)."""
    out = subprocess.run(["farm-bench", "-n", str(rounds), "--timeout", "600", "--vs", b, "--", "sh", "-c", a],
                         check=True, capture_output=True, text=True).stdout
    med = {}
    for line in out.splitlines():
        m = re.match(r"(A/B wall|A/B cpu|A wall s|A cpu s|B wall s)\s+\S+\s+(\S+)", line)
        if m:
            med[m.group(1)] = float(m.group(2))
    if "A/B wall" not in med:
        sys.exit("farm-bench gave no ratio:\n" + out)
    return med

def sh(cmd):
    return "sh -c " + shlex.quote(cmd)

q = shlex.quote
start = pair("exec %s" % q(tool), sh("exec gzip --version"))
print("process start: ours %.1f ms, gzip %.1f ms (ratio %.2f)"
      % (start["A wall s"] * 1e3, start["B wall s"] * 1e3, start["A/B wall"]))
for f in files:
    size = os.path.getsize(f)
    mb = size / 1e6
    ours_c = "exec %s compress %s %s 1" % (q(tool), q(f), q(f + ".v1"))
    ours_x = "exec %s expand %s %s" % (q(tool), q(f + ".v1"), q(f + ".x"))
    subprocess.run(["sh", "-c", ours_c], check=True)
    subprocess.run(["sh", "-c", ours_x], check=True)
    assert open(f, "rb").read() == open(f + ".x", "rb").read()
    for level, ext in (("-1", ".g1"), ("-6", ".g6")):
        subprocess.run(["sh", "-c", "exec gzip %s -c %s > %s" % (level, q(f), q(f + ext))], check=True)
    subprocess.run(["sh", "-c", "exec xz -1 -c %s > %s" % (q(f), q(f + ".xz"))], check=True)
    # The durable yardsticks work on copies of their own: gzip -k -f --synchronous writes NAME.gz
    # (from NAME) or NAME (from NAME.gz) and fsyncs it.
    for src, dst in ((f, "s-" + f), (f + ".g1", "s-" + f + ".gz")):
        subprocess.run(["cp", src, dst], check=True)
    c_plain = pair(ours_c, sh("exec gzip -1 -c %s > %s" % (q(f), q(f + ".g1x"))))
    x_plain = pair(ours_x, sh("exec gzip -d -c %s > %s" % (q(f + ".g1"), q(f + ".gx"))))
    c_sync = pair(ours_c, sh("exec gzip -1 -k -f --synchronous %s" % q("s-" + f)))
    x_sync = pair(ours_x, sh("exec gzip -d -k -f --synchronous %s" % q("s-" + f + ".gz")))
    print("%-13s %8d bytes | ours %8d (%.2f%%) %6.1f MB/s, expand %6.1f MB/s | gzip -1 %8d | gzip -6 %8d"
          " | xz -1 %8d"
          % (f, size, os.path.getsize(f + ".v1"), 100.0 * os.path.getsize(f + ".v1") / size,
             mb / c_plain["A wall s"], mb / x_plain["A wall s"], os.path.getsize(f + ".g1"),
             os.path.getsize(f + ".g6"), os.path.getsize(f + ".xz")))
    print("%-13s   vs gzip -1 -c / gunzip -c:     wall compress %.2f, expand %.2f | cpu compress %.2f, expand %.2f"
          % (f, c_plain["A/B wall"], x_plain["A/B wall"], c_plain["A/B cpu"], x_plain["A/B cpu"]))
    print("%-13s   vs the same with --synchronous: wall compress %.2f, expand %.2f | cpu compress %.2f, expand %.2f"
          % (f, c_sync["A/B wall"], x_sync["A/B wall"], c_sync["A/B cpu"], x_sync["A/B cpu"]))
PY
