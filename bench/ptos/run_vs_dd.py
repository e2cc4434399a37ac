#!/usr/bin/env python3
"""Every record of a PTOS sequential file read through the record interface (ptos_bench
--read) and in runs of records in place (--runs), each beside dd bs=1M over the same bytes
of the same image, in the same run: whole processes, five runs of each in turn after a
warm-up, medians of wall and processor time and the peak memory, at two sizes (a 200 MB file
and a tenth of it). Before the timing one run of each writes what it read and the output is
compared byte for byte with dd's.

usage: bench/ptos/run_vs_dd.py [BUILD_DIR]   (default build/bench)
"""
import filecmp
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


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
    """Peak memory of the command itself as GNU time reports it."""
    with tempfile.NamedTemporaryFile("r") as f:
        subprocess.run(["/usr/bin/time", "-q", "-o", f.name, "-f", "%M"] + cmd,
                       stdout=subprocess.DEVNULL, check=True)
        return int(f.read().split()[-1])


def side_by_side(ours, peer, runs=5):
    run_once(ours), run_once(peer)  # warm-up, and the page cache
    a, b = [], []
    for _ in range(runs):
        a.append(run_once(ours))
        b.append(run_once(peer))
    med = lambda v, k: statistics.median(x[k] for x in v)
    return ({"wall": med(a, 0), "cpu": med(a, 1), "rss": peak_kb(ours)},
            {"wall": med(b, 0), "cpu": med(b, 1), "rss": peak_kb(peer)})


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench")
    exe = os.path.join(build, "bin", "ptos_bench")
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for mb in (200, 20):
            made = subprocess.run([exe, "--make", tmp, str(mb)], check=True, capture_output=True,
                                  text=True).stdout.split()
            args = dict(w.split("=") for w in made)
            dd = ["dd", "if=" + os.path.join(tmp, "ptos.hdd"), "bs=1M",
                  "iflag=skip_bytes,count_bytes", "skip=" + args["skip"],
                  "count=" + args["count"], "status=none"]
            theirs = os.path.join(tmp, "dd.out")
            subprocess.run(dd + ["of=" + theirs], check=True)
            # A record a call (ibm_sread), and runs of records in place (ibm_sread_run).
            for mode in ("--read", "--runs"):
                mine = os.path.join(tmp, "ours.out")
                subprocess.run([exe, mode, tmp, mine], check=True)
                same = filecmp.cmp(mine, theirs, shallow=False)
                os.remove(mine)
                ours, peer = side_by_side([exe, mode, tmp], dd + ["of=/dev/null"])
                rows.append((mode[2:], int(args["count"]), int(args["records"]), ours, peer,
                             same))
            os.remove(theirs)
    print("%5s %9s %9s %10s %10s %9s %9s %7s %7s %8s %8s %s" % (
        "how", "MB", "records", "ours wall", "ours cpu", "dd wall", "dd cpu", "wall x", "cpu x",
        "ours kB", "dd kB", "bytes"))
    for how, size, records, o, p, same in rows:
        print("%5s %9.1f %9d %9.3fs %9.3fs %8.3fs %8.3fs %6.2fx %6.2fx %8d %8d %s" % (
            how, size / 1e6, records, o["wall"], o["cpu"], p["wall"], p["cpu"],
            o["wall"] / p["wall"], o["cpu"] / max(p["cpu"], 1e-6), o["rss"], p["rss"],
            "same" if same else "DIFFERENT"))
    # Time a megabyte at both sizes: the same figure means time grows linearly.
    for how in ("read", "runs"):
        big, small = [r for r in rows if r[0] == how]
        print("%s: %.3f ms a MB at %.1f MB, %.3f ms a MB at %.1f MB" % (
            how, 1e3 * big[3]["wall"] / (big[1] / 1e6), big[1] / 1e6,
            1e3 * small[3]["wall"] / (small[1] / 1e6), small[1] / 1e6))
    sys.exit(0 if all(r[5] for r in rows) else 1)


if __name__ == "__main__":
    main()
