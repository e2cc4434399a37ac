"""The sample checker (samples/macros/check-results) for the Wine scripts of these tests:
`csv_is_sample(root, path)` reads a CSV export with Python's csv and compares it with the
CUSTMAST records of the sample diskette, printing one line; True when they are equal."""
import importlib.machinery
import importlib.util
import os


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
