#!/usr/bin/env python3
"""Reads the Zelk32.PRM that Zelk32.exe saved after each page conversion of
tools/run-samples --screens (RESULTS/NAME.prm) with struct, from the documented layout, and
checks what the pages stored: drive, file name, kanji code, target, field file (or the
LANFILE drives and data name), job code, the rows and cells the start dialog set, the result
of the run, output-exists handling, viewer kind and the remembered extensions.

usage: prm_peer.py RESULTS NAME...

The file is the word 0x007c, then the main block (3345 bytes), then the option block.
Exit code 0 when every file holds what was typed, else 1.
"""
import os
import struct
import sys

MAIN = 2  # the main block follows the leading word
OPT = MAIN + 3345
SIZE = 20707
# The job code of each target format (CUSTMAST of the office computer to ...).
LANFILE_JOBS = {".xls": 0x82100002}
LANPLAN_JOBS = {".csv": 0x83100005}
JOBS = {".csv": 0x81100005, ".dbf": 0x81100004, ".wj2": 0x81100001, ".xls": 0x81100002,
        ".mdb": 0x81100003}
EXTENSIONS = [".sdf", ".csv", ".txt", ".cbl", ".fmt", ".ibm"]


def text(data, at, width):
    """A field read within its width, to its first NUL."""
    raw = data[at:at + width]
    return raw.split(b"\0", 1)[0].decode("cp932")


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < SIZE or struct.unpack_from("<H", data, 0)[0] != 0x007C:
        raise ValueError("not a Zelk32.PRM (%d bytes)" % len(data))
    m = MAIN
    return {
        "ID": struct.unpack_from("<H", data, m + 12)[0],
        "FD": struct.unpack_from("<H", data, m + 1673)[0],
        "DN": text(data, m + 1675, 9).rstrip(" "),
        "PD": struct.unpack_from("<H", data, m + 1684)[0],
        "BD": struct.unpack_from("<H", data, m + 1751)[0],
        "BN": text(data, m + 1753, 11).rstrip(" "),
        "IF": text(data, m + 14, 18).rstrip(" "),
        "KC": data[m + 36],
        "MF": text(data, m + 37, 256),
        "FF": text(data, m + 293, 256),
        "PG": struct.unpack_from("<I", data, m + 2139)[0],
        "SR": struct.unpack_from("<I", data, m + 549)[0],
        "ER": struct.unpack_from("<I", data, m + 553)[0],
        "SH": text(data, m + 1734, 8),
        "SO": text(data, m + 1742, 8),
        "result": struct.unpack_from("<I", data, m + 2416)[0],
        "DM": data[m + 2144],
        "SHELL": struct.unpack_from("<i", data, m + 2493)[0],
        "extensions": [text(data, m + 2420 + 11 * i, 11) for i in range(6)],
        "IBMFLG": chr(data[OPT]),
        "PTOS_HDD": chr(data[OPT + 23]),
    }


def expected(name):
    medium, ext = name.split("-", 1)[0], os.path.splitext(name)[1]
    if name.startswith("hd-sales."):  # the LANFILE data SALES, directory and data on drive 3
        return {"SR": 1, "ER": 999999, "FD": 3, "DN": "SALES", "PD": 3, "MF": "C:\\VelmoraSamples\\results\\" + name,
                "PG": LANFILE_JOBS[ext], "result": 84, "DM": 2, "SHELL": 0, "extensions": EXTENSIONS,
                "IBMFLG": "0", "PTOS_HDD": "1"}
    if name.startswith("fd-rerarid."):  # drive A holds no SYS@DOC: "no RERARID volume", 18
        return {"BD": 0x90, "BN": "DOC 000001", "MF": "C:\\VelmoraSamples\\results\\" + name,
                "PG": 0x8410000A, "result": 18, "DM": 2, "SHELL": 0, "IBMFLG": "0"}
    lanplan = "-lanplan." in name  # the sheet PLAN3 of drive A
    want = {
        "SR": 1,  # the start dialog's rows, whatever an earlier run stored
        "ER": 999999,
        "ID": 0x90 if medium == "fd" else 0,
        "IF": "PLAN3" if lanplan else "CUSTMAST",
        "KC": 5,
        "MF": "C:\\VelmoraSamples\\results\\" + name,
        "FF": "C:\\VelmoraSamples\\macros\\%s-custmast.fld" % medium,
        "PG": (LANPLAN_JOBS if lanplan else JOBS)[ext],
        "result": 84,
        "DM": 2,
        "SHELL": 0,
        "extensions": EXTENSIONS,
        "IBMFLG": "0",
        "PTOS_HDD": "1" if medium == "hd" else "0",
    }
    if lanplan:  # its page has no kanji code and no field file; its start dialog the cells
        del want["KC"], want["FF"]
        want.update({"SH": "A1", "SO": "SR8192"})
    return want


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    status = 0
    for name in argv[1:]:
        path = os.path.join(argv[0], name + ".prm")
        try:
            got = read(path)
        except (OSError, ValueError) as e:
            print("%s.prm: %s" % (name, e))
            status = 1
            continue
        want = expected(name)
        bad = ["%s %r, typed %r" % (k, got[k], want[k]) for k in want if got[k] != want[k]]
        if bad:
            status = 1
            print("%s.prm: %s" % (name, "; ".join(bad)))
        else:
            print("%s.prm: %s" % (name, ", ".join(k for k in want)))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
