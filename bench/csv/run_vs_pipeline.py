#!/usr/bin/env python3
"""Runs the CSV benchmark (csv_bench) and, on the same 1,000,000 records in the same run,
`iconv -f IBM037 -t UTF-8 | mawk` cutting the text field and a GnuCOBOL program
(numeric.cob, built here with cobc) writing the zoned, packed and binary fields, and prints
the ratios. Each peer is timed over the whole file (best of three); their outputs are
compared with the matching columns of our CSV. Wall-clock and processor times are both
printed: on a shared machine the processor-time ratios are the ones that do not move with
the load.

usage: bench/csv/run_vs_pipeline.py [BUILD_DIR]   (default build/bench)
"""
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAWK = '{t = substr($0, 1, 40); sub(/ +$/, "", t); print "\\"" t "\\""}'


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def best_of_three(run):
    """(wall, processor) seconds of the fastest of three runs."""
    best = None
    for _ in range(3):
        t, c = time.perf_counter(), children_cpu()
        run()
        got = (time.perf_counter() - t, children_cpu() - c)
        best = got if best is None or got[0] < best[0] else best
    return best


def pipeline(path, out):
    def run():
        with open(path, "rb") as f, open(out, "wb") as o:
            a = subprocess.Popen(["iconv", "-f", "IBM037", "-t", "UTF-8"], stdin=f,
                                 stdout=subprocess.PIPE)
            subprocess.run(["mawk", MAWK], stdin=a.stdout, stdout=o, check=True)
            a.stdout.close()
            a.wait()
    return best_of_three(run)


def cobol(path, out, tmp):
    """(wall, processor) seconds of the GnuCOBOL pass (best of three), or None without cobc."""
    exe = os.path.join(tmp, "numeric")
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "numeric.cob")
    try:
        subprocess.run(["cobc", "-x", "-free", "-O2", "-fsign=EBCDIC", "-o", exe, src],
                       check=True)
    except (OSError, subprocess.CalledProcessError):
        return None
    return best_of_three(lambda: subprocess.run([exe, path, out], check=True))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench")
    exe = os.path.join(build, "bin", "csv_bench")
    with tempfile.TemporaryDirectory() as tmp:
        ours = json.loads(subprocess.run([exe, tmp], check=True, capture_output=True,
                                         text=True).stdout)
        records = os.path.join(tmp, "records.ebc")
        peer = pipeline(records, os.path.join(tmp, "peer.txt"))
        cob = cobol(records, os.path.join(tmp, "cobol.txt"), tmp)
        with open(os.path.join(tmp, "out.csv"), "rb") as f:
            lines = [line.split(b",") for line in f.read().split(b"\r\n") if line]
        with open(os.path.join(tmp, "peer.txt"), "rb") as f:
            same = f.read().split(b"\n")[:-1] == [c[0] for c in lines]
        same_numbers = None
        if cob is not None:
            with open(os.path.join(tmp, "cobol.txt"), "rb") as f:
                got = [line.rstrip(b" ") for line in f.read().split(b"\n")[:-1]]
            same_numbers = got == [b",".join(c[1:4]) for c in lines]
    n = ours["records"]
    ew, ec, iw, ic = ours["export_s"], ours["export_cpu_s"], ours["import_s"], ours["import_cpu_s"]
    print("records: %d (text column identical to the pipeline's: %s)" % (n, same))
    print("export to CSV: %.2f s wall, %.2f s processor (%.0f records/s)" % (ew, ec, n / ew))
    print("  iconv | mawk: %.2f s wall, %.2f s processor; ratio %.1fx wall, %.1fx processor"
          % (peer[0], peer[1], peer[0] / ew, peer[1] / ec))
    if cob is None:
        print("  GnuCOBOL: cobc not found, numeric fields not compared")
    else:
        print("  GnuCOBOL numeric fields: %.2f s wall, %.2f s processor (columns identical to "
              "ours: %s)" % (cob[0], cob[1], same_numbers))
        both = (peer[0] + cob[0], peer[1] + cob[1])
        print("  iconv | mawk + GnuCOBOL: %.2f s wall, %.2f s processor; ratio %.1fx wall, "
              "%.1fx processor" % (both[0], both[1], both[0] / ew, both[1] / ec))
    print("import from CSV: %.2f s wall, %.2f s processor (%.0f records/s)" % (iw, ic, n / iw))
    print("  ratio to iconv | mawk %.1fx wall, %.1fx processor" % (peer[0] / iw, peer[1] / ic))

if __name__ == "__main__":
    sys.exit(main())
