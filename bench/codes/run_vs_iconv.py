#!/usr/bin/env python3
"""IBM kanji records to Shift-JIS and back, beside glibc iconv (IBM-930 <-> CP932) on the
same file in the same run: whole processes, five runs of each in turn after a warm-up,
medians of wall and processor time and the largest peak memory, at two sizes (64 MB of
120-byte records and a tenth of it). Both write to /dev/null while timed; before that one
run of each writes a file and the outputs are compared record by record (iconv drops the
shift codes where we leave blanks at the record's end).

usage: bench/codes/run_vs_iconv.py [BUILD_DIR]   (default build/bench)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RECLEN = 120


def run_once(cmd):
    """(wall, processor seconds) of one run."""
    t = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: %s" % " ".join(cmd))
    return wall, ru.ru_utime + ru.ru_stime


def peak_kb(cmd):
    """Peak memory of the command itself as GNU time reports it (a child of this script
    would count the script's own pages from before its exec)."""
    with tempfile.NamedTemporaryFile("r") as f:
        subprocess.run(["/usr/bin/time", "-q", "-o", f.name, "-f", "%M"] + cmd,
                       stdout=subprocess.DEVNULL, check=True)
        return int(f.read().split()[-1])


def side_by_side(ours, peer, runs=5):
    run_once(ours), run_once(peer)  # warm-up
    a, b = [], []
    for _ in range(runs):
        a.append(run_once(ours))
        b.append(run_once(peer))
    med = lambda v, k: statistics.median(x[k] for x in v)
    return ({"wall": med(a, 0), "cpu": med(a, 1), "rss": peak_kb(ours)},
            {"wall": med(b, 0), "cpu": med(b, 1), "rss": peak_kb(peer)})


def same_to_sjis(ebc, ours, peer):
    """Our fixed records against iconv's stream: each record's text, then only blanks."""
    at = 0
    for r in range(0, len(ebc), RECLEN):
        rec = ebc[r:r + RECLEN]
        n = RECLEN - rec.count(0x0E) - rec.count(0x0F)
        mine = ours[r:r + RECLEN]
        if mine[:n] != peer[at:at + n] or mine[n:].strip(b" "):
            return False
        at += n
    return at == len(peer)


def same_to_ibm(ebc, ours, peer):
    """Ours gives the records back; iconv adds a blank per shift code from the padding."""
    at = 0
    for r in range(0, len(ebc), RECLEN):
        rec = ebc[r:r + RECLEN]
        n = RECLEN + rec.count(0x0E) + rec.count(0x0F)
        if ours[r:r + RECLEN] != rec or peer[at:at + RECLEN] != rec or \
                peer[at + RECLEN:at + n].strip(b"\x40"):
            return False
        at += n
    return at == len(peer)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench")
    exe = os.path.join(build, "bin", "codes_bench")
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for mb in (64, 6.4):
            subprocess.run([exe, "--dump", tmp, str(mb)], check=True)
            ebc, sjis = os.path.join(tmp, "records.ebc"), os.path.join(tmp, "records.sjis")
            with open(ebc, "rb") as f:
                ebc_bytes = f.read()
            for way, src, dst, same in (("ibm2sj", ebc, "CP932", same_to_sjis),
                                        ("sj2ibm", sjis, "IBM-930", same_to_ibm)):
                frm = "IBM-930" if way == "ibm2sj" else "CP932"
                mine, theirs = os.path.join(tmp, "ours.out"), os.path.join(tmp, "peer.out")
                subprocess.run([exe, "--convert", way, src, mine], check=True)
                with open(theirs, "wb") as o:
                    subprocess.run(["iconv", "-f", frm, "-t", dst, src], stdout=o, check=True)
                with open(mine, "rb") as f, open(theirs, "rb") as g:
                    equal = same(ebc_bytes, f.read(), g.read())
                ours, peer = side_by_side([exe, "--convert", way, src, "/dev/null"],
                                          ["iconv", "-f", frm, "-t", dst, "-o", "/dev/null", src])
                rows.append((way, mb, os.path.getsize(src), ours, peer, equal))
    print("%-7s %6s %10s %10s %10s %10s %7s %7s %9s %9s %s" % (
        "way", "MB", "ours wall", "ours cpu", "iconv wall", "iconv cpu", "wall x", "cpu x",
        "ours kB", "iconv kB", "output"))
    for way, mb, size, o, p, equal in rows:
        print("%-7s %6.1f %9.3fs %9.3fs %9.3fs %9.3fs %6.1fx %6.1fx %9d %9d %s" % (
            way, size / 1e6, o["wall"], o["cpu"], p["wall"], p["cpu"], p["wall"] / o["wall"],
            p["cpu"] / max(o["cpu"], 1e-6), o["rss"], p["rss"], "same" if equal else "DIFFERENT"))
    # Time a megabyte at both sizes: the same figure means time grows linearly.
    for way in ("ibm2sj", "sj2ibm"):
        big, small = [r for r in rows if r[0] == way]
        print("%s: %.2f ms a MB at %.1f MB, %.2f ms a MB at %.1f MB" % (
            way, 1e3 * big[3]["wall"] / (big[2] / 1e6), big[2] / 1e6,
            1e3 * small[3]["wall"] / (small[2] / 1e6), small[2] / 1e6))
    sys.exit(0 if all(r[5] for r in rows) else 1)


if __name__ == "__main__":
    main()
