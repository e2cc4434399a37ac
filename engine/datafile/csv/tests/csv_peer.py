#!/usr/bin/env python3
"""Outside check of the CSV export (ctest label peer).

    csv_peer.py CSV_TESTS WORKDIR

Runs the CSV export of the sample records (RecJob.PeerFiles) into WORKDIR and reads the file
with Python's csv module as cp932 text: every record must give exactly the expected fields,
including fields that hold the quote, the separator and line breaks.
"""
import csv
import os
import subprocess
import sys


def main():
    tests, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, CSV_PEER_DIR=work)
    subprocess.run([tests, "--gtest_filter=RecJob.PeerFiles"], check=True, env=env,
                   stdout=subprocess.DEVNULL, timeout=300)
    with open(os.path.join(work, "expect.txt"), encoding="ascii") as f:
        want = [[bytes.fromhex(h).decode("cp932") if h != "-" else "" for h in line.split()]
                for line in f.read().splitlines()]
    with open(os.path.join(work, "out.csv"), encoding="cp932", newline="") as f:
        got = list(csv.reader(f))
    if got != want:
        print("csv module read:", got)
        print("expected:       ", want)
        return 1
    print("csv module (cp932): %d records, fields as written" % len(got))
    return 0


if __name__ == "__main__":
    sys.exit(main())
