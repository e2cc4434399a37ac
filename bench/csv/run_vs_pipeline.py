#!/usr/bin/env python3
"""Runs the CSV benchmark (csv_bench) and `iconv -f IBM037 -t UTF-8 | mawk` cutting the text
field out of the same 1,000,000 records, in the same run, and prints the ratios.
The pipeline is timed over the whole file (best of three); its output is compared with the
first column of our CSV.

usage: bench/csv/run_vs_pipeline.py [BUILD_DIR]   (default build/bench)
"""
import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAWK = '{t = substr($0, 1, 40); sub(/ +$/, "", t); print "\\"" t "\\""}'


def pipeline(path, out):
    best = None
    for _ in range(3):
        with open(path, "rb") as f, open(out, "wb") as o:
            t = time.perf_counter()
            a = subprocess.Popen(["iconv", "-f", "IBM037", "-t", "UTF-8"], stdin=f,
                                 stdout=subprocess.PIPE)
            subprocess.run(["mawk", MAWK], stdin=a.stdout, stdout=o, check=True)
            a.stdout.close()
            a.wait()
            dt = time.perf_counter() - t
        best = dt if best is None else min(best, dt)
    return best


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench")
    exe = os.path.join(build, "bin", "csv_bench")
    with tempfile.TemporaryDirectory() as tmp:
        ours = json.loads(subprocess.run([exe, tmp], check=True, capture_output=True,
                                         text=True).stdout)
        peer = pipeline(os.path.join(tmp, "records.ebc"), os.path.join(tmp, "peer.txt"))
        with open(os.path.join(tmp, "out.csv"), "rb") as f:
            first = [line.split(b",")[0] for line in f.read().split(b"\r\n") if line]
        with open(os.path.join(tmp, "peer.txt"), "rb") as f:
            same = f.read().split(b"\n")[:-1] == first
    n = ours["records"]
    print("records: %d (text column identical to the pipeline's: %s)" % (n, same))
    print("export to CSV: %.2f s (%.0f records/s); iconv | mawk: %.2f s; ratio %.1fx"
          % (ours["export_s"], n / ours["export_s"], peer, peer / ours["export_s"]))
    print("import from CSV: %.2f s (%.0f records/s); ratio to the pipeline %.1fx"
          % (ours["import_s"], n / ours["import_s"], peer / ours["import_s"]))


if __name__ == "__main__":
    sys.exit(main())
