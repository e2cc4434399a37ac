#!/usr/bin/env python3
"""Times the CSV export and import of csv_bench as whole processes beside the tools a user
would chain on the same records in the same run: `iconv -f IBM037 -t UTF-8 | mawk` cutting
the text field, and a GnuCOBOL program (numeric.cob, built here with cobc) writing the
zoned, packed and binary fields. At two sizes (1,000,000 records and a tenth of that) each
command runs once to warm up and then five times, in turn; the medians of wall-clock time,
processor time and peak memory are printed with the ratios of the medians. The peers'
outputs are compared with the matching columns of our CSV, and the import's records with
the records exported.

usage: bench/csv/run_vs_pipeline.py [BUILD_DIR] [RECORDS ...]   (default build/bench)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAWK = '{t = substr($0, 1, 40); sub(/ +$/, "", t); print "\\"" t "\\""}'
RUNS = 5
REC_LEN = 120


def run_once(argv, stdin=None, stdout=None, fresh=()):
    """(wall s, processor s, peak KiB) of one run of argv as a whole process: wall and
    processor time from the process's own accounting, the peak from GNU time (that of the
    largest process of the run). The files in `fresh`, which the command writes, are
    removed before the clock starts, as the output given on stdout is opened (emptied)
    before it: no command is timed freeing the blocks of the run before."""
    for path in fresh:
        if os.path.exists(path):
            os.remove(path)
    fin = open(stdin, "rb") if stdin else subprocess.DEVNULL
    fout = open(stdout, "wb") if stdout else subprocess.DEVNULL
    with tempfile.NamedTemporaryFile("r") as rep:
        try:
            t = time.perf_counter()
            p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rep.name] + argv,
                                 stdin=fin, stdout=fout)
            _, status, ru = os.wait4(p.pid, 0)
            wall = time.perf_counter() - t
            p.returncode = os.waitstatus_to_exitcode(status)
        finally:
            if stdin:
                fin.close()
            if stdout:
                fout.close()
        if p.returncode != 0:
            raise SystemExit("%s failed with %d" % (argv[0], p.returncode))
        peak = rep.read().split()[-1]
    return wall, ru.ru_utime + ru.ru_stime, float(peak)


def medians(cmds):
    """Each command of cmds ({name: (argv, stdin, stdout, files it writes)}) warmed up, then
    run RUNS times in turn; {name: (median wall, median processor, median peak KiB)}."""
    got = {name: [] for name in cmds}
    for name, (argv, i, o, w) in cmds.items():
        run_once(argv, i, o, w)
    for _ in range(RUNS):
        for name, (argv, i, o, w) in cmds.items():
            got[name].append(run_once(argv, i, o, w))
    return {name: tuple(statistics.median(r[k] for r in runs) for k in range(3))
            for name, runs in got.items()}


def cobol_exe(tmp):
    exe = os.path.join(tmp, "numeric")
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "numeric.cob")
    try:
        subprocess.run(["cobc", "-x", "-free", "-O2", "-fsign=EBCDIC", "-o", exe, src],
                       check=True)
    except (OSError, subprocess.CalledProcessError):
        return None
    return exe


def compare(tmp, cob):
    with open(os.path.join(tmp, "out.csv"), "rb") as f:
        lines = [line.split(b",") for line in f.read().split(b"\r\n") if line]
    with open(os.path.join(tmp, "peer.txt"), "rb") as f:
        text = f.read().split(b"\n")[:-1] == [c[0] for c in lines]
    numbers = None
    if cob:
        with open(os.path.join(tmp, "cobol.txt"), "rb") as f:
            got = [line.rstrip(b" ") for line in f.read().split(b"\n")[:-1]]
        numbers = got == [b",".join(c[1:4]) for c in lines]
    # The import writes each record back without the line-feed byte it does not carry.
    with open(os.path.join(tmp, "records.ebc"), "rb") as a, \
            open(os.path.join(tmp, "back.ebc"), "rb") as b:
        x, y = a.read(), b.read()
    with open(os.path.join(tmp, "sback.ebc"), "rb") as b:
        z = b.read()
    back = all(len(x) == len(v) and all(
        x[i:i + REC_LEN - 1] == v[i:i + REC_LEN - 1] for i in range(0, len(x), REC_LEN))
        for v in (y, z))
    return len(lines), text, numbers, back


def main():
    args = sys.argv[1:]
    build = args.pop(0) if args and not args[0].isdigit() else os.path.join(ROOT, "build", "bench")
    sizes = [int(a) for a in args] or [1000000, 100000]
    exe = os.path.join(build, "bin", "csv_bench")
    rows = []
    for n in sizes:
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([exe, "--make", tmp, str(n)], check=True)
            records = os.path.join(tmp, "records.ebc")
            cob = cobol_exe(tmp)
            out = os.path.join(tmp, "out.csv")
            cmds = {
                # Run in this order each round: the import reads the CSV just exported.
                "export": ([exe, "--export", tmp], None, None, (out,)),
                "import": ([exe, "--import", tmp], None, None, (os.path.join(tmp, "back.ebc"),)),
                "sdf export": ([exe, "--export", tmp, "sdf"], None, None,
                               (os.path.join(tmp, "out.sdf"),)),
                "sdf import": ([exe, "--import", tmp, "sdf"], None, None,
                               (os.path.join(tmp, "sback.ebc"),)),
                "iconv | mawk": (["sh", "-c", "iconv -f IBM037 -t UTF-8 | mawk '%s'" % MAWK],
                                 records, os.path.join(tmp, "peer.txt"), ()),
            }
            if cob:
                cobol = os.path.join(tmp, "cobol.txt")
                cmds["GnuCOBOL"] = ([cob, records, cobol], None, None, (cobol,))
            m = medians(cmds)
            count, text, numbers, back = compare(tmp, cob)
            rows.append((n, m))
            print("%d records (CSV lines %d; text column equal to the pipeline's: %s; numbers "
                  "equal to GnuCOBOL's: %s; records imported from CSV and SDF equal to the exported: %s)"
                  % (n, count, text, "no cobc" if numbers is None else numbers, back))
            print("  %-14s %9s %9s %10s" % ("", "wall s", "cpu s", "peak MiB"))
            for name, (w, c, k) in m.items():
                print("  %-14s %9.3f %9.3f %10.1f" % (name, w, c, k / 1024.0))
            peer = m["iconv | mawk"]
            for name in ("export", "import", "sdf export", "sdf import"):
                w, c, _ = m[name]
                print("  %s: %.1fx wall, %.1fx processor against iconv | mawk"
                      % (name, peer[0] / w, peer[1] / c))
            if cob:
                both = (peer[0] + m["GnuCOBOL"][0], peer[1] + m["GnuCOBOL"][1])
                w, c, _ = m["export"]
                print("  export: %.1fx wall, %.1fx processor against iconv | mawk + GnuCOBOL"
                      % (both[0] / w, both[1] / c))
    if len(rows) >= 2:
        (n0, a), (n1, b) = rows[0], rows[1]
        for name in ("export", "import"):
            print("scaling %s: %d / %d records = %.1f, wall %.1f, processor %.1f, peak memory %.2f"
                  % (name, n0, n1, n0 / n1, a[name][0] / b[name][0], a[name][1] / b[name][1],
                     a[name][2] / b[name][2]))


if __name__ == "__main__":
    sys.exit(main())
