#!/usr/bin/env python3
"""bench/csv's 1,000,000 records (120 bytes each) as communication data to CSV, three ways in
one run under Wine, beside bench/csv's `iconv | mawk` on the same file:

  - through Zelk32's progress dialog (RunJob, dialog 2500, messages off) and
  - by the engine alone (ConvertDLL with callbacks that do nothing),
    both timed inside progress_bench.exe (median of three, taken in turn);
  - the same job as a macro in ZelkMCR with DSP 非表示 (the whole process, Wine's start
    included).

Prints the figures and the ratio of the dialog run to the engine alone, which should stay at
or under 1.25. Needs the windows preset built (progress_bench.exe, ZelkMCR.EXE and the DLLs)
and the bench preset's csv_bench (built here when missing).

usage: bench/progress/run_progress_bench.py [WINDOWS_BUILD [BENCH_BUILD]]
"""
import importlib.machinery
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MACRO = """Dim LastError As Long
LastError = ConvBegin
ConvParam(PRM_BEGIN,"")
ConvParam("OPT-IBMFLG", "通信ﾃﾞｰﾀ")
ConvParam("MIF", "{dir}\\records.ebc")
ConvParam("MIR", "120")
ConvParam("MIB", "120")
ConvParam("KC", "JEF(12P)")
ConvParam("FF", "{dir}\\rec.fld")
ConvParam("MF", "{dir}\\macro.csv")
ConvParam("DM", "DELETE")
ConvParam("SV", "CANMA")
ConvParam("DSP", "非表示")
ConvParam("PG", "PGIBTOCSV")
ConvParam(PRM_END,"")
LastError = ConvStart
Print "result: " & LastError
ConvEnd
"""


def winpath(p):
    return "Z:" + p.replace("/", "\\")


def load(name, path):
    loader = importlib.machinery.SourceFileLoader(name, path)
    spec = importlib.util.spec_from_loader(name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def main(argv):
    win = os.path.abspath(argv[0] if argv else os.path.join(ROOT, "build", "windows"))
    bench = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(ROOT, "build", "bench"))
    csv_bench = os.path.join(bench, "bin", "csv_bench")
    if not os.path.exists(csv_bench):
        if not os.path.exists(os.path.join(bench, "CMakeCache.txt")):
            subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True,
                           stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "bench", "-j3", "--target", "csv_bench"],
                       cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    bin_dir = os.path.join(win, "bin")
    for f in ("progress_bench.exe", "ZelkMCR.EXE", "Zelk32.exe", "XFM.dll", "scriptapi.dll"):
        if not os.path.exists(os.path.join(bin_dir, f)):
            sys.exit("run_progress_bench: %s is missing (build the windows preset)" % f)

    work = os.path.join(bench, "progress-run")
    shutil.rmtree(work, ignore_errors=True)
    data, program, prefix = (os.path.join(work, d) for d in ("data", "program", "wineprefix"))
    os.makedirs(data)
    os.makedirs(os.path.join(program, "Data"))
    ours = json.loads(subprocess.run([csv_bench, data], check=True, capture_output=True,
                                     text=True).stdout)
    for f in os.listdir(bin_dir):
        if f.endswith((".dll", ".TBL")) or f in ("ZelkMCR.EXE", "Zelk32.exe", "progress_bench.exe"):
            shutil.copy(os.path.join(bin_dir, f), program)
    subprocess.run([os.path.join(ROOT, "tools", "wine-install"), "--prefix", prefix, "--bin", bin_dir,
                    "--dest", program], check=True, stdout=subprocess.DEVNULL)
    wine = [os.path.join(ROOT, "tools", "wine-run"), "--prefix", prefix]

    got = subprocess.run(wine + [os.path.join(program, "progress_bench.exe"), winpath(data), "3"],
                         cwd=program, capture_output=True, text=True)
    line = [l for l in got.stdout.splitlines() if l.startswith("{")]
    if not line:
        sys.exit("run_progress_bench: progress_bench printed nothing (%d)\n%s" % (got.returncode, got.stderr[-2000:]))
    dialog = json.loads(line[-1])

    macro = os.path.join(data, "job.mcr")
    with open(macro, "wb") as f:
        f.write(MACRO.format(dir=winpath(data)).replace("\n", "\r\n").encode("cp932"))
    best = None
    for _ in range(3):
        t = time.perf_counter()
        mcr = subprocess.run(wine + [os.path.join(program, "ZelkMCR.EXE"), winpath(macro)], cwd=program,
                             capture_output=True)
        took = time.perf_counter() - t
        best = took if best is None or took < best else best
    mcr_ok = mcr.returncode == 0

    pipe = load("run_vs_pipeline", os.path.join(ROOT, "bench", "csv", "run_vs_pipeline.py"))
    peer = pipe.pipeline(os.path.join(data, "records.ebc"), os.path.join(data, "peer.txt"))

    def rows(name):
        with open(os.path.join(data, name), "rb") as f:
            return f.read().count(b"\n")
    n = ours["records"]
    same = rows("dialog.csv") == rows("alone.csv") == n
    print("records: %d; CSV rows: dialog %d, engine alone %d, macro %d" %
          (n, rows("dialog.csv"), rows("alone.csv"), rows("macro.csv") if mcr_ok else -1))
    print("engine alone (inside progress_bench, median of %d): %.2f s" % (dialog["rounds"], dialog["alone_s"]))
    print("through the progress dialog (inside progress_bench): %.2f s" % dialog["dialog_s"])
    print("  ratio dialog / engine alone: %.3f (at most 1.25 wanted)" % dialog["ratio"])
    print("ZelkMCR, DSP 非表示, whole process under Wine (best of 3): %.2f s (exit %d)" %
          (best, mcr.returncode))
    print("iconv | mawk on the same records (best of 3): %.2f s wall, %.2f s processor" % peer)
    print("  ratio iconv | mawk / engine alone: %.2f; / dialog: %.2f" %
          (peer[0] / dialog["alone_s"], peer[0] / dialog["dialog_s"]))
    print("native csv_bench export for reference: %.2f s" % ours["export_s"])
    return 0 if same and mcr_ok and dialog["ratio"] <= 1.25 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
