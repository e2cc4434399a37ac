#!/usr/bin/python3
"""A LANPLAN 5 sheet of 8,192 rows by 64 columns (kanji texts, numbers, a formula in one
cell of eight) in a PC file: ours to BIFF8, to CSV and the CSV back to LANPLAN, beside
ssconvert writing BIFF8 from that CSV, in the same run. Prints the median CPU seconds of
RUNS runs of each (each its own process), the ratio, and each writer's peak memory; checks
that ssconvert reads our workbook with every cell of the CSV.

usage: bench/lanplan/run_vs_ssconvert.py [BUILD_DIR] [RUNS]   (default build/bench, 3)
"""
import csv
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run_rss(cmd):
    """CPU seconds (user + system), wall seconds and peak resident memory (MB) of one child."""
    t = time.perf_counter()
    with tempfile.TemporaryFile() as err:
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err)
        _, status, ru = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t
        if status != 0:
            err.seek(0)
            sys.exit("%s failed: %s" % (" ".join(cmd), err.read().decode(errors="replace")[-500:]))
    return ru.ru_utime + ru.ru_stime, wall, ru.ru_maxrss / 1024.0


def median_of(cmd, runs):
    got = [run_rss(cmd) for _ in range(runs)]
    return tuple(statistics.median(g[i] for g in got) for i in range(3))


def cells_of(path, encoding):
    n = 0
    with open(path, newline="", encoding=encoding, errors="replace") as f:
        for row in csv.reader(f):
            n += sum(1 for v in row if v != "")
    return n


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    exe = os.path.join(build, "bin", "lanplan_bench")
    with tempfile.TemporaryDirectory() as tmp:
        lp = os.path.join(tmp, "sheet.lp")
        subprocess.run([exe, "gen", lp], check=True)
        xls, csv_path, back = (os.path.join(tmp, n) for n in ("ours.xls", "sheet.csv", "back.lp"))
        m_xls = median_of([exe, "xls", lp, xls], runs)
        m_csv = median_of([exe, "csv", lp, csv_path], runs)
        m_back = median_of([exe, "back", csv_path, back], runs)
        ss = os.path.join(tmp, "ss.xls")
        m_ss = median_of(["ssconvert", "-I", "Gnumeric_stf:stf_csvtab", "-T", "Gnumeric_Excel:excel_biff8",
                          csv_path, ss], runs)
        # ssconvert reads our workbook: every cell of the CSV is there.
        ss_back = os.path.join(tmp, "ss_back.csv")
        subprocess.run(["ssconvert", xls, ss_back], check=True, capture_output=True)
        want = cells_of(csv_path, "cp932")
        got = cells_of(ss_back, "utf-8")
        size = os.path.getsize(xls)
    print("LANPLAN 5, 8192 x 64 cells (%.1f MB workbook); median of %d runs: CPU seconds "
          "(wall), peak memory" % (size / 1e6, runs))

    def line(what, m, base=None):
        ratio = "" if base is None else "  %5.1fx ours to BIFF8" % (m[0] / base[0])
        print("%-22s %6.2f s (%5.2f s)  peak %6.1f MB%s" % (what, m[0], m[1], m[2], ratio))
    line("ours LANPLAN to BIFF8", m_xls)
    line("ours LANPLAN to CSV", m_csv)
    line("ours CSV to LANPLAN", m_back)
    line("ssconvert CSV to BIFF8", m_ss, m_xls)
    print("cells: CSV %d, ssconvert reading our workbook %d" % (want, got))
    status = 0
    if got != want:
        print("FAIL: ssconvert reads other cells")
        status = 1
    if m_ss[0] / m_xls[0] < 10:
        print("FAIL: less than 10 times faster than ssconvert")
        status = 1
    if max(m_xls[2], m_csv[2], m_back[2]) > 64:
        print("FAIL: peak memory above 64 MB")
        status = 1
    sys.exit(status)


if __name__ == "__main__":
    main()
