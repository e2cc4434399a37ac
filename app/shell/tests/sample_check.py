"""The sample checker (samples/macros/check-results) for the Wine scripts of these tests:
`csv_is_sample(root, path)` reads a CSV export with Python's csv and compares it with the
CUSTMAST records of the sample diskette, printing one line; True when they are equal.
`csv_is_plan3(root, path)` does the same for a CSV export of the diskette's LANPLAN 3 sheet
PLAN3 (range A1:D6), cell by cell against the sheet as tools/mkplan makes it.
Run as `sample_check.py plan3 ROOT CSV` it checks that one file (exit 1 when it differs)."""
import importlib.machinery
import importlib.util
import os
import sys


def checker(root):
    path = os.path.join(root, "samples", "macros", "check-results")
    loader = importlib.machinery.SourceFileLoader("check_results", path)
    spec = importlib.util.spec_from_loader("check_results", loader)
    check = importlib.util.module_from_spec(spec)
    loader.exec_module(check)
    return check


def csv_is_sample(root, path):
    check = checker(root)
    name = os.path.basename(path)
    want = check.diskette_records()
    bad = check.compare(check.read_csv(path), want)
    if bad:
        print(name + ": " + "; ".join(bad[:3]))
        return False
    print("%s: %d records read by Python's csv, equal to the sample" % (name, len(want)))
    return True


def csv_is_plan3(root, path):
    check = checker(root)
    name = os.path.basename(path)
    want, _ = check.plan_cells("ibmdisk.desc", "mkimage", 6, 4)
    try:
        got = check.read_plan_csv(path)
    except (OSError, UnicodeDecodeError) as e:
        print("%s: %s" % (name, e))
        return False
    bad = ["row %d: %d cells past D" % (r + 1, len(row) - 4) for r, row in enumerate(got) if len(row) > 4]
    if len(got) > 6:
        bad.append("%d rows, the sheet has 6" % len(got))
    for r in range(6):
        for c in range(4):
            g = got[r][c] if r < len(got) and c < len(got[r]) else ""
            w = want[r][c]
            if not (w == "" and g.strip() == "") and not check.same(g, w):
                bad.append("%s%d: %r, the sheet has %r" % ("ABCD"[c], r + 1, g, w))
    if bad:
        print(name + ": " + "; ".join(bad[:3]))
        return False
    print("%s: %d cells read by Python's csv, equal to the sheet PLAN3" %
          (name, sum(1 for row in want for c in row if c != "")))
    return True


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "plan3":
        sys.exit(0 if csv_is_plan3(sys.argv[2], sys.argv[3]) else 1)
    sys.stderr.write("usage: sample_check.py plan3 ROOT CSV\n")
    sys.exit(2)
