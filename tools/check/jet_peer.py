#!/usr/bin/env python3
"""Outside checks of our Jet engine's databases with mdbtools (ctest label peer).

    jet_peer.py JETGEN WORKDIR

For Jet 3 and Jet 4 and for tables of 1 and of 100,000 rows, jetgen writes table 社員 with
every field type (long memos on chains of long-value pages, Text(255) values long enough for
Jet 3's jump table, Jet 4 compressed text); then mdb-ver names the format, mdb-tables the
table, mdb-schema its columns and types, and mdb-export gives back every value of every row
(MDB_JET3_CHARSET=CP932 for Jet 3). Our databases carry no index pages.
Exits 77 (skipped) when mdbtools is not installed.
"""
import csv
import datetime
import io
import os
import shutil
import subprocess
import sys

TYPES = [("番号", "Long Integer"), ("氏名", "Text (20)"), ("在籍", "Boolean"), ("区分", "Byte"),
         ("点数", "Integer"), ("給与", "Currency"), ("比率", "Single"), ("金額", "Double"),
         ("入社日", "DateTime"), ("備考", "Memo/Hyperlink"), ("画像", "OLE"), ("住所", "Text (255)")]


def expected(i):
    memo = "メモ%d" % i + ("長い値" * 800 if i % 10 == 0 else "")
    image = chr(ord("A") + i % 26) * ((i % 7) * 30)
    addr = "東京都" * 40 if i % 3 == 0 else "大阪%d" % i
    day = (datetime.date(1899, 12, 30) + datetime.timedelta(days=45000 + i % 1000)).isoformat()
    return [str(i + 1), "山田太郎%d" % (i % 100), "1" if i % 2 == 0 else "0", str(i % 256),
            str(i % 60000 - 30000), "%d.7500" % i, (i % 1000) / 4, i * 0.5, day, memo, image, addr]


def run(args, env):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env, timeout=600).stdout.decode("utf-8")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    jetgen, work = sys.argv[1], sys.argv[2]
    if not shutil.which("mdb-export"):
        print("jet_peer: mdbtools is not installed (apt-get install mdbtools); skipped")
        return 77
    os.makedirs(work, exist_ok=True)
    failures = []
    failed_cases = set()
    for ver in (3, 4):
        for rows in (1, 100000):
            path = os.path.join(work, "jet%d_%d.mdb" % (ver, rows))
            if os.path.exists(path):
                os.remove(path)
            subprocess.run([jetgen, "sample", path, str(ver), str(rows)], check=True, timeout=600)
            env = dict(os.environ, MDB_JET3_CHARSET="CP932")
            what = "Jet %d, %d rows" % (ver, rows)
            got = run(["mdb-ver", path], env).strip()
            if got != "JET%d" % ver:
                failures.append("%s: mdb-ver says %r" % (what, got))
            tables = run(["mdb-tables", "-1", path], env).split()
            if tables != ["社員"]:
                failures.append("%s: mdb-tables gives %r" % (what, tables))
            schema = run(["mdb-schema", path], env)
            for name, kind in TYPES:
                if "[%s]\t\t\t%s" % (name, kind) not in schema:
                    failures.append("%s: schema lacks %s %s" % (what, name, kind))
            out = run(["mdb-export", "-T", "%Y-%m-%d", path, "社員"], env)
            reader = csv.reader(io.StringIO(out, newline=""))
            header = next(reader)
            if header != [n for n, _ in TYPES]:
                failures.append("%s: header %r" % (what, header))
            count = 0
            for i, row in enumerate(reader):
                count += 1
                want = expected(i)
                ok = len(row) == len(want)
                if ok:
                    for k, w in enumerate(want):
                        if isinstance(w, float):
                            ok = ok and abs(float(row[k]) - w) < 1e-9
                        else:
                            ok = ok and row[k] == w
                if not ok:
                    failures.append("%s: row %d differs: %r" % (what, i, [c[:40] for c in row]))
                    break
            if count != rows:
                failures.append("%s: mdb-export gave %d rows" % (what, count))
            if any(f.startswith(what + ":") for f in failures):
                failed_cases.add(what)
            print("jet_peer: %s checked" % what)
    # The hand-made files of tools/mkmdb, which check the fixture maker itself. mdbtools
    # lists deleted rows and reaches a moved row on its own page, so the rows compare as
    # a set without the deleted one (ID 99).
    mkmdb = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "mkmdb")
    sys.path.insert(0, os.path.dirname(mkmdb))
    import importlib.machinery
    hand = importlib.machinery.SourceFileLoader("mkmdb", mkmdb).load_module()
    want = set()
    for oid, name, price, stock, memo in hand.ROWS:
        want.add((str(oid), name or "", "" if price is None else "%.4f" % (price / 10000),
                  "1" if stock else "0", memo or ""))
    for ver in (3, 4):
        what = "hand-made Jet %d" % ver
        path = os.path.join(work, "hand%d.mdb" % ver)
        subprocess.run([sys.executable, mkmdb, path, str(ver)], check=True, timeout=60)
        env = dict(os.environ, MDB_JET3_CHARSET="CP932")
        if run(["mdb-ver", path], env).strip() != "JET%d" % ver:
            failures.append("%s: mdb-ver" % what)
        rows = list(csv.reader(io.StringIO(run(["mdb-export", path, "品目"], env), newline="")))[1:]
        got = set(tuple(r) for r in rows if r and r[0] != "99")
        if got != want:
            failures.append("%s: mdb-export gives %r" % (what, sorted(got ^ want)))
            failed_cases.add(what)
        print("jet_peer: %s checked" % what)
    for f in failures:
        print("FAIL:", f)
    print("%d passed, %d failed" % (6 - len(failed_cases), len(failed_cases)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
