#!/usr/bin/python3
"""65,000 rows by 10 columns (five numbers, five texts, a third of the rows with repeated
texts) to a BIFF8 workbook: our workbook layer beside python3-xlwt and ssconvert writing the
same cells, in the same run; then the workbook read back by our layer and by xlrd. Prints
times, peak memory of each writer (its own process) and checks that xlrd, ssconvert and our
reader agree on the cells.

usage: bench/excel/run_vs_peers.py [BUILD_DIR]   (default build/bench)
"""
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROWS = 65000

XLWT = r'''
import sys, xlwt
rows = int(sys.argv[2])
book = xlwt.Workbook()
ws = book.add_sheet("Bench")
for r in range(rows):
    row = ws.row(r)
    for c in range(5):
        row.write(c, r * 10.0 + c + 0.25)
    for c in range(5, 10):
        row.write(c, ("item%d" % (c * 7 + r % 50)) if r % 3 == 0 else ("customer%d-%d" % (r, c)))
    if r % 1000 == 999:
        ws.flush_row_data()
book.save(sys.argv[1])
'''

XLRD = r'''
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
cells = 0; total = 0.0; tb = 0
for r in range(s.nrows):
    for v in s.row_values(r):
        if v == "": continue
        cells += 1
        if isinstance(v, float): total += v
        else: tb += len(v)
print("cells %d sum %.2f textbytes %d" % (cells, total, tb))
'''


def run_rss(cmd):
    t = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, ru = os.wait4(p.pid, 0)
    dt = time.perf_counter() - t
    out = p.stdout.read().decode()
    if status != 0:
        sys.exit("%s failed: %s" % (cmd[0], p.stderr.read().decode(errors="replace")[-500:]))
    return dt, ru.ru_maxrss / 1024.0, out


def stats_from_csv(path):
    cells = 0; total = 0.0; tb = 0
    for line in open(path, encoding="utf-8"):
        for v in line.rstrip("\n").split(","):
            if v == "":
                continue
            cells += 1
            try:
                total += float(v)
            except ValueError:
                tb += len(v)
    return "cells %d sum %.2f textbytes %d" % (cells, total, tb)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench")
    exe = os.path.join(build, "bin", "excel_bench")
    py = "/usr/bin/python3"
    with tempfile.TemporaryDirectory() as tmp:
        ours = os.path.join(tmp, "ours.xls")
        t_ours, m_ours, _ = run_rss([exe, "gen", ours, str(ROWS), os.path.join(tmp, "spool")])
        t_xlwt, m_xlwt, _ = run_rss([py, "-c", XLWT, os.path.join(tmp, "xlwt.xls"), str(ROWS)])
        csv = os.path.join(tmp, "cells.csv")
        with open(csv, "w") as f:
            subprocess.run([exe, "cells", str(ROWS)], stdout=f, check=True)
        t_ss, m_ss, _ = run_rss(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", csv,
                                 os.path.join(tmp, "ss.xls")])
        t_read, m_read, ours_stats = run_rss([exe, "read", ours])
        t_xlrd, m_xlrd, xlrd_stats = run_rss([py, "-c", XLRD, ours])
        back = os.path.join(tmp, "back.csv")
        subprocess.run(["ssconvert", ours, back], check=True, capture_output=True)
        ss_stats = stats_from_csv(back)
        want = stats_from_csv(csv)
        size = os.path.getsize(ours)
    print("%d rows x 10 cells to BIFF8 (%.1f MB workbook)" % (ROWS, size / 1e6))
    print("write  ours      %6.2f s  peak %6.1f MB" % (t_ours, m_ours))
    print("write  xlwt      %6.2f s  peak %6.1f MB  (%.1fx ours)" % (t_xlwt, m_xlwt, t_xlwt / t_ours))
    print("write  ssconvert %6.2f s  peak %6.1f MB  (%.1fx ours, from CSV)" % (t_ss, m_ss, t_ss / t_ours))
    print("read   ours      %6.2f s  peak %6.1f MB" % (t_read, m_read))
    print("read   xlrd      %6.2f s  peak %6.1f MB  (%.1fx ours)" % (t_xlrd, m_xlrd, t_xlrd / t_read))
    print("cells  expected  %s" % want)
    print("       ours      %s" % ours_stats.strip())
    print("       xlrd      %s" % xlrd_stats.strip())
    print("       ssconvert %s" % ss_stats)
    status = 0
    if not (ours_stats.strip() == xlrd_stats.strip() == ss_stats == want):
        print("FAIL: the readers disagree")
        status = 1
    if t_xlwt / t_ours < 10:
        print("FAIL: less than 10 times faster than xlwt")
        status = 1
    if m_ours > 64:
        print("FAIL: peak memory above 64 MB")
        status = 1
    sys.exit(status)


if __name__ == "__main__":
    main()
