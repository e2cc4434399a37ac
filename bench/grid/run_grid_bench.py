#!/usr/bin/env python3
"""The GRID beside Wine's report-mode list view (SysListView32): 10,000 rows of 5 columns
filled one insert and one text run a row, then paged from top to bottom with PageDown, every
page painted; the GRID's rows are as tall as the list view's, so both page the same rows.
Runs grid_bench.exe in both modes in turn, prints the medians of the fill, the paging, the
milliseconds a page, the pages and the row height, and the ratios grid / list view (fill and
paging should stay <= 1).

usage: bench/grid/run_grid_bench.py [WINDOWS_BUILD] [RUNS]
"""
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def run(build, mode):
    exe = os.path.join(build, "bin", "grid_bench.exe")
    wine = os.path.join(ROOT, "tools", "wine-run")
    out = subprocess.run([wine, "--prefix", os.path.join(build, "wineprefix"), exe, mode],
                         check=True, capture_output=True, text=True).stdout
    m = re.search(r"fill_ms=([\d.]+) paging_ms=([\d.]+) pages=(\d+) ms_per_page=([\d.]+) row_px=(\d+)", out)
    if not m:
        sys.exit("no figures from grid_bench.exe " + mode + ":\n" + out)
    return [float(m.group(i)) for i in (1, 2, 4, 3, 5)]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "windows")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    grid, lv = [], []
    for _ in range(runs):
        grid.append(run(build, "grid"))
        lv.append(run(build, "listview"))
    names = ("fill ms", "paging ms", "ms a page", "pages", "row px")
    for i, name in enumerate(names):
        g = statistics.median(r[i] for r in grid)
        v = statistics.median(r[i] for r in lv)
        print(f"{name:10s} grid {g:10.1f}  list view {v:10.1f}  ratio {g / v:.3f}")


if __name__ == "__main__":
    main()
