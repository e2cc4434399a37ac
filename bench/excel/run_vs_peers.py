#!/usr/bin/python3
"""65,000 rows by 10 columns (five numbers, five texts, a third of the rows with repeated
texts) to a BIFF8 workbook: our workbook layer beside python3-xlwt writing the same cells, in
the same run, five runs of each in turn after a warm-up (medians of processor and wall time,
the ratio of the medians, peak memory of each writer's own process), at 65,000 rows and a
tenth of that. Then the workbook read back by our layer and by xlrd: every cell printed by
both must be the same, and ssconvert (written once beside them, and reading ours back) must
agree on the cells.

usage: bench/excel/run_vs_peers.py [BUILD_DIR]   (default build/bench)
"""
import hashlib
import os
import statistics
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

# Every cell as excel_bench dump prints it.
XLRD_DUMP = r'''
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
out = sys.stdout
for r in range(s.nrows):
    for c, v in enumerate(s.row_values(r)):
        if v == "": continue
        out.write("%d,%d,%s\n" % (r, c, ("%.2f" % v) if isinstance(v, float) else v))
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


def digest(cmd):
    """SHA-256 of what a command prints (the cell dumps are large)."""
    h = hashlib.sha256()
    with subprocess.Popen(cmd, stdout=subprocess.PIPE) as p:
        for chunk in iter(lambda: p.stdout.read(1 << 20), b""):
            h.update(chunk)
    if p.returncode != 0:
        sys.exit("%s failed" % cmd[0])
    return h.hexdigest()


def peak_mb(cmd):
    """Peak memory of the command itself as GNU time reports it (a child's own ru_maxrss
    starts from the size of the Python process it was forked from)."""
    with tempfile.NamedTemporaryFile("r") as f:
        subprocess.run(["/usr/bin/time", "-q", "-o", f.name, "-f", "%M"] + cmd,
                       stdout=subprocess.DEVNULL, check=True)
        return int(f.read().split()[-1]) / 1024.0


def fresh(path):
    """Removes a workbook an earlier run left, before the clock starts: replacing it would
    time the file system freeing the old file's blocks (both sides write a new file). The
    removal is committed to the disk here too (the folder is flushed): on a file system that
    frees blocks at its next journal commit (ext4 mounted with discard), the first flush of
    the next writer would otherwise wait for the old file's blocks to be discarded."""
    try:
        os.remove(path)
    except FileNotFoundError:
        return
    fd = os.open(os.path.dirname(path) or ".", os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def side_by_side(ours, peer, ours_out, peer_out, runs=5):
    """Both in turn after a warm-up of each: medians of processor and wall time, peaks."""
    run_rss(ours), run_rss(peer)
    a, b = [], []
    for _ in range(runs):
        fresh(ours_out)
        a.append(run_rss(ours))
        fresh(peer_out)
        b.append(run_rss(peer))
    med = lambda v, k: statistics.median(x[k] for x in v)
    return ([med(a, 0), med(a, 1), peak_mb(ours)], [med(b, 0), med(b, 1), peak_mb(peer)])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench")
    exe = os.path.join(build, "bin", "excel_bench")
    py = "/usr/bin/python3"
    status = 0
    rows_out = []
    with tempfile.TemporaryDirectory() as tmp:
        ours = os.path.join(tmp, "ours.xls")
        for rows in (ROWS, ROWS // 10):
            o, x = side_by_side([exe, "gen", ours, str(rows), os.path.join(tmp, "spool")],
                                [py, "-c", XLWT, os.path.join(tmp, "xlwt.xls"), str(rows)],
                                ours, os.path.join(tmp, "xlwt.xls"))
            rows_out.append((rows, o, x, os.path.getsize(ours)))
        # The last workbook written is the small one: the large one again for the checks.
        run_rss([exe, "gen", ours, str(ROWS), os.path.join(tmp, "spool")])
        csv = os.path.join(tmp, "cells.csv")
        with open(csv, "w") as f:
            subprocess.run([exe, "cells", str(ROWS)], stdout=f, check=True)
        w_ss = run_rss(["ssconvert", "-T", "Gnumeric_Excel:excel_biff8", csv, os.path.join(tmp, "ss.xls")])
        r_ours = run_rss([exe, "read", ours])
        r_xlrd = run_rss([py, "-c", XLRD, ours])
        same_cells = digest([exe, "dump", ours]) == digest([py, "-c", XLRD_DUMP, ours])
        back = os.path.join(tmp, "back.csv")
        subprocess.run(["ssconvert", ours, back], check=True, capture_output=True)
        ss_stats = stats_from_csv(back)
        want = stats_from_csv(csv)
    print("rows x 10 cells to BIFF8, ours beside xlwt: medians of 5 runs in turn")
    print("%7s %6s %10s %10s %10s %10s %7s %7s %8s %8s" % (
        "rows", "MB", "ours cpu", "ours wall", "xlwt cpu", "xlwt wall", "cpu x", "wall x", "ours MB",
        "xlwt MB"))
    for rows, o, x, size in rows_out:
        print("%7d %6.1f %9.3fs %9.3fs %9.3fs %9.3fs %6.1fx %6.1fx %8.1f %8.1f" % (
            rows, size / 1e6, o[0], o[1], x[0], x[1], x[0] / o[0], x[1] / o[1], o[2], x[2]))
    big, small = rows_out[0], rows_out[1]
    cpu_x, wall_x = big[2][0] / big[1][0], big[2][1] / big[1][1]
    print("aim at %d rows: at least 25x xlwt in processor and wall time (%s, %s), at most 16 MB "
          "(%s)" % (big[0], "cpu met" if cpu_x >= 25 else "cpu not met",
                    "wall met" if wall_x >= 25 else "wall not met",
                    "met" if big[1][2] <= 16 else "not met"))
    print("ours: %.2f us of processor time a row at %d rows, %.2f at %d" % (
        1e6 * big[1][0] / big[0], big[0], 1e6 * small[1][0] / small[0], small[0]))
    print("write ssconvert  %6.2f s cpu (%5.2f s wall)  peak %6.1f MB (once)" % (w_ss[0], w_ss[1], w_ss[2]))
    print("read ours        %6.2f s cpu (%5.2f s wall)  peak %6.1f MB" % (r_ours[0], r_ours[1], r_ours[2]))
    print("read xlrd        %6.2f s cpu (%5.2f s wall)  peak %6.1f MB  %5.1fx ours" % (
        r_xlrd[0], r_xlrd[1], r_xlrd[2], r_xlrd[0] / r_ours[0]))
    ours_stats, xlrd_stats = r_ours[3].strip(), r_xlrd[3].strip()
    print("cells  expected  %s" % want)
    print("       ours      %s" % ours_stats)
    print("       xlrd      %s" % xlrd_stats)
    print("       ssconvert %s" % ss_stats)
    print("every cell, ours against xlrd: %s" % ("same" if same_cells else "DIFFERENT"))
    if not (ours_stats == xlrd_stats == ss_stats == want) or not same_cells:
        print("FAIL: the readers disagree")
        status = 1
    if big[2][0] / big[1][0] < 10:
        print("FAIL: less than 10 times faster than xlwt")
        status = 1
    if big[1][2] > 64:
        print("FAIL: peak memory above 64 MB")
        status = 1
    sys.exit(status)


if __name__ == "__main__":
    main()
