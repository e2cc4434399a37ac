#!/usr/bin/env python3
"""Runs the IBM kanji benchmark (codes_bench) and glibc iconv (IBM-930 <-> CP932) on the same
64 MB stream of 120-byte records in the same run, and prints the throughput ratios.
iconv is timed over the whole file with its output thrown away (best of three runs).

usage: bench/codes/run_vs_iconv.py [BUILD_DIR]   (default build/codes-bench)
"""
import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def iconv_seconds(src, dst, path):
    best = None
    for _ in range(3):
        with open(path, "rb") as f, open(os.devnull, "wb") as null:
            t = time.perf_counter()
            subprocess.run(["iconv", "-f", src, "-t", dst], stdin=f, stdout=null, check=True)
            dt = time.perf_counter() - t
        best = dt if best is None else min(best, dt)
    return best


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "codes-bench")
    exe = os.path.join(build, "bin", "codes_bench")
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([exe, "--dump", tmp], check=True)
        ebc, sjis = os.path.join(tmp, "records.ebc"), os.path.join(tmp, "records.sjis")
        size = os.path.getsize(ebc)
        out = subprocess.run([exe, "--benchmark_format=json"], check=True, capture_output=True,
                             text=True).stdout
        ours = {b["name"].split("/")[0]: b["bytes_per_second"] for b in json.loads(out)["benchmarks"]}
        peer = {
            "BM_IbmToSjis": os.path.getsize(ebc) / iconv_seconds("IBM-930", "CP932", ebc),
            "BM_SjisToIbm": os.path.getsize(sjis) / iconv_seconds("CP932", "IBM-930", sjis),
        }
    print("stream: %d records of 120 bytes (%.1f MB)" % (size // 120, size / 1e6))
    status = 0
    for name, label in (("BM_IbmToSjis", "IBM kanji -> Shift-JIS"), ("BM_SjisToIbm", "Shift-JIS -> IBM kanji")):
        ratio = ours[name] / peer[name]
        print("%-24s ours %7.1f MB/s  iconv %7.1f MB/s  ratio %.2f" % (label, ours[name] / 1e6, peer[name] / 1e6, ratio))
        if ratio < 2.0:
            status = 1
    sys.exit(status)


if __name__ == "__main__":
    main()
