#!/usr/bin/env python3
"""Builds and runs the field-decoding benchmark and a GnuCOBOL program that decodes the same
file of 1,000,000 records, checks that both get the same sums, and prints the ratio of
their times. The COBOL side is written the fast way GnuCOBOL allows: the packed fields are
moved to native binary items (COMP-5, -fnotrunc) and summed there, and the name goes
through the same 256-byte table one byte at a time (FUNCTION ORD); COMP-2 sums and INSPECT
CONVERTING over the whole table take about ten times as long.

Printed: both as whole processes (ours decoding the file once with --check) at 1,000,000 and
100,000 records, medians of five runs in turn after a warm-up, wall and processor time and
peak memory (GNU time); then the in-process figures of the Google Benchmark runs.

usage: bench/fields/run_fields_bench.py [BUILD_DIR]   (default build/fields-bench)
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def cobol_source(table_hex):
    def table(name, hexstr):
        lines = ["01 %s." % name]
        for i in range(0, 512, 64):
            lines.append("   05 FILLER PIC X(32) VALUE X\"%s\"." % hexstr[i:i + 64])
        return lines

    return "\n".join([
        "IDENTIFICATION DIVISION.",
        "PROGRAM-ID. FLDBENCH.",
        "ENVIRONMENT DIVISION.",
        "INPUT-OUTPUT SECTION.",
        "FILE-CONTROL.",
        "    SELECT IN-FILE ASSIGN TO DYNAMIC IN-PATH ORGANIZATION IS SEQUENTIAL.",
        "DATA DIVISION.",
        "FILE SECTION.",
        "FD IN-FILE RECORD CONTAINS 24 CHARACTERS.",
        "01 IN-REC.",
        "   05 F-A PIC S9(7)V99 COMP-3.",
        "   05 F-B PIC S9(9) COMP-3.",
        "   05 F-C PIC S9(4)V9(3) COMP-3.",
        "   05 F-NAME PIC X(10).",
        "WORKING-STORAGE SECTION.",
        "01 IN-PATH PIC X(1024).",
        "01 EOF-FLAG PIC 9 VALUE 0.",
        "01 D-A PIC S9(7)V99 COMP-5.", "01 D-B PIC S9(9) COMP-5.", "01 D-C PIC S9(4)V9(3) COMP-5.",
        "01 S-A PIC S9(16)V99 COMP-5 VALUE 0.", "01 S-B PIC S9(18) COMP-5 VALUE 0.",
        "01 S-C PIC S9(15)V999 COMP-5 VALUE 0.",
        "01 E-A PIC -9(15).99.", "01 E-B PIC -9(17).", "01 E-C PIC -9(15).999.",
        "01 W-NAME PIC X(10).", "01 I PIC S9(4) COMP-5.",
    ] + table("A-TBL", table_hex) + [
        "PROCEDURE DIVISION.",
        "    ACCEPT IN-PATH FROM COMMAND-LINE",
        "    OPEN INPUT IN-FILE",
        "    PERFORM UNTIL EOF-FLAG = 1",
        "        READ IN-FILE",
        "            AT END MOVE 1 TO EOF-FLAG",
        "            NOT AT END",
        "                MOVE F-A TO D-A",
        "                MOVE F-B TO D-B",
        "                MOVE F-C TO D-C",
        "                ADD D-A TO S-A",
        "                ADD D-B TO S-B",
        "                ADD D-C TO S-C",
        "                PERFORM VARYING I FROM 1 BY 1 UNTIL I > 10",
        "                    MOVE A-TBL(FUNCTION ORD(F-NAME(I:1)):1) TO W-NAME(I:1)",
        "                END-PERFORM",
        "        END-READ",
        "    END-PERFORM",
        "    CLOSE IN-FILE",
        "    MOVE S-A TO E-A MOVE S-B TO E-B MOVE S-C TO E-C",
        "    DISPLAY E-A \" \" E-B \" \" E-C \" \" W-NAME",
        "    STOP RUN.",
    ]) + "\n"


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
    """Whole processes in turn after a warm-up: medians of wall and processor time, peak."""
    run_once(ours), run_once(peer)
    a, b = [], []
    for _ in range(runs):
        a.append(run_once(ours))
        b.append(run_once(peer))
    med = lambda v, k: statistics.median(x[k] for x in v)
    return ({"wall": med(a, 0), "cpu": med(a, 1), "rss": peak_kb(ours)},
            {"wall": med(b, 0), "cpu": med(b, 1), "rss": peak_kb(peer)})


def same_sums(bench, exe, data):
    ours = subprocess.run([bench, "--check=" + data], capture_output=True, text=True, check=True).stdout.split()
    theirs = subprocess.run([exe, data], capture_output=True, text=True, check=True).stdout.split()
    for a, b in zip(ours[:3], theirs[:3]):
        if abs(float(a) - float(b)) > 1e-6 * max(1.0, abs(float(b))):
            sys.exit("sums differ: ours %s, GnuCOBOL %s" % (ours, theirs))
    if ours[3:] != theirs[3:]:
        sys.exit("last name differs: ours %s, GnuCOBOL %s" % (ours[3:], theirs[3:]))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "fields-bench"))
    if not os.path.exists(os.path.join(build, "build.ninja")):
        subprocess.run(["cmake", "--preset", "bench", "-B", build], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "fields_bench", "-j3"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    bench = os.path.join(build, "bin", "fields_bench")
    work = os.path.join(build, "fields-bench-work")
    os.makedirs(work, exist_ok=True)
    data = os.path.join(work, "records.dat")
    subprocess.run([bench, "--write-data=" + data], check=True)

    table = subprocess.run([bench, "--etoa-table"], capture_output=True, text=True, check=True).stdout.strip()
    src = os.path.join(work, "fldbench.cob")
    exe = os.path.join(work, "fldbench")
    with open(src, "w") as f:
        f.write(cobol_source(table))
    subprocess.run(["cobc", "-x", "-free", "-O2", "-fnotrunc", "-o", exe, src], check=True)

    same_sums(bench, exe, data)

    # Whole processes (--check decodes the file once) at two sizes, beside the COBOL program.
    small = os.path.join(work, "records-100k.dat")
    subprocess.run([bench, "--write-data=" + small, "100000"], check=True)
    same_sums(bench, exe, small)
    print("%9s %10s %10s %10s %10s %7s %7s %8s %8s" % ("records", "ours wall", "ours cpu", "cobol wall",
                                                       "cobol cpu", "wall x", "cpu x", "ours kB", "cobol kB"))
    for count, path in ((1000000, data), (100000, small)):
        o, p = side_by_side([bench, "--check=" + path], [exe, path])
        print("%9d %9.3fs %9.3fs %9.3fs %9.3fs %6.1fx %6.1fx %8d %8d" % (
            count, o["wall"], o["cpu"], p["wall"], p["cpu"], p["wall"] / o["wall"],
            p["cpu"] / max(o["cpu"], 1e-6), o["rss"], p["rss"]))
    os.remove(small)

    out = subprocess.run([bench, "--data=" + data, "--benchmark_format=json", "--benchmark_min_time=1"],
                         capture_output=True, text=True, check=True).stdout
    times = {b["name"].split("/")[0]: b["real_time"] for b in json.loads(out)["benchmarks"]}  # ms
    cobol = []
    for _ in range(3):
        t0 = time.perf_counter()
        subprocess.run([exe, data], check=True, stdout=subprocess.DEVNULL)
        cobol.append((time.perf_counter() - t0) * 1000.0)
    best = min(cobol)
    print("1,000,000 records (3 packed fields + 10-byte EBCDIC name), single thread:")
    print("  ours, from memory, by runs:    %8.1f ms" % times["BM_DecodeMemoryColumns"])
    print("  ours, from memory, by records: %8.1f ms" % times["BM_DecodeMemory"])
    print("  ours, from memory, p_im calls: %8.1f ms" % times["BM_DecodeMemoryByCalls"])
    print("  ours, from the file (by runs): %8.1f ms" % times["BM_DecodeFile"])
    print("  GnuCOBOL, from the file:       %8.1f ms (best of 3)" % best)
    print("ratio GnuCOBOL / ours (file): %.1fx   (aim: at least 40x)" % (best / times["BM_DecodeFile"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
