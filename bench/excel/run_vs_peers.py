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
    """CPU seconds (user + system; steadier than wall time on a shared machine), wall
    seconds, peak resident memory (MB) and output of one child process (small outputs)."""
    t = time.perf_counter()
    with tempfile.TemporaryFile() as err:
        p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=err)
        _, status, ru = os.wait4(p.pid, 0)
        wall = time.perf_counter() - t
        out = p.stdout.read().decode()
        p.stdout.close()
        p.returncode = status
        if status != 0:
            err.seek(0)
            sys.exit("%s failed: %s" % (cmd[0], err.read().decode(errors="replace")[-500:]))
    return ru.ru_utime + ru.ru_stime, wall, ru.ru_maxrss / 1024.0, out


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
        w_ours = run_rss([exe, "gen", ours, str(ROWS), os.path.join(tmp, "spool")])
        w_xlwt = run_rss([py, "-c", XLWT, os.path.join(tmp, "xlwt.xls"), str(ROWS)])
        csv = os.path.join(tmp, "cells.csv")
        with open(csv, "w") as f:
            subprocess.run([exe, "cells", str(ROWS)], stdout=f, check=True)
        w_ss = run_rss(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", csv, os.path.join(tmp, "ss.xls")])
        r_ours = run_rss([exe, "read", ours])
        r_xlrd = run_rss([py, "-c", XLRD, ours])
        back = os.path.join(tmp, "back.csv")
        subprocess.run(["ssconvert", ours, back], check=True, capture_output=True)
        ss_stats = stats_from_csv(back)
        want = stats_from_csv(csv)
        size = os.path.getsize(ours)
    ours_stats, xlrd_stats = r_ours[3].strip(), r_xlrd[3].strip()
    print("%d rows x 10 cells to BIFF8 (%.1f MB workbook); CPU seconds (wall), peak memory"
          % (ROWS, size / 1e6))

    def line(what, m, base=None):
        ratio = "" if base is None else "  %5.1fx ours" % (m[0] / base[0])
        print("%-16s %6.2f s (%5.2f s)  peak %6.1f MB%s" % (what, m[0], m[1], m[2], ratio))
    line("write ours", w_ours)
    line("write xlwt", w_xlwt, w_ours)
    line("write ssconvert", w_ss, w_ours)
    line("read ours", r_ours)
    line("read xlrd", r_xlrd, r_ours)
    print("cells  expected  %s" % want)
    print("       ours      %s" % ours_stats)
    print("       xlrd      %s" % xlrd_stats)
    print("       ssconvert %s" % ss_stats)
    t_ours, t_xlwt, m_ours = w_ours[0], w_xlwt[0], w_ours[2]
    status = 0
    if not (ours_stats == xlrd_stats == ss_stats == want):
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
