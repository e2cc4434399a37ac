#!/usr/bin/env python3
"""Reads the ZQLIB.INI and SYSTEM.INI our settings writer made with Python's configparser."""
import configparser
import os
import subprocess
import sys
import tempfile


def read(path):
    cp = configparser.ConfigParser(interpolation=None, strict=True)
    cp.optionxform = str
    with open(path, encoding="cp932", newline="") as f:
        cp.read_file(f)
    return cp


def main():
    writer = sys.argv[1]
    bad = 0
    for punc, stored in (("4", "-1"), ("2", "2")):
        with tempfile.TemporaryDirectory() as d:
            subprocess.run([writer, d, punc], check=True)
            ini = read(os.path.join(d, "ZQLIB.INI"))
            want = {
                "OmachinePunc": stored,
                "OmachineAuto": "0",
                "OmachineAutoType": "-1",
                "OmachineListCandidate": "12,205,230,",
                "OmachineType": "205",
            }
            for key, value in want.items():
                got = ini.get("PC_TYPE_15", key, fallback=None)
                if got != value:
                    print(f"PC_TYPE_15/{key}: {got!r}, wanted {value!r}")
                    bad += 1
            sysini = read(os.path.join(d, "SYSTEM.INI"))
            if sysini.get("386Enh", "device", fallback=None) is not None:
                print("device line still in SYSTEM.INI")
                bad += 1
            if sysini.get("386Enh", "EMMExclude", fallback=None) != "C000-CFFF":
                print("SYSTEM.INI lost its other line")
                bad += 1
            backup = read(os.path.join(d, "SYSTEM.000"))
            if not backup.get("386Enh", "device", fallback="").endswith("ZQ14VF.VXD"):
                print("SYSTEM.000 is not the old file")
                bad += 1
    print(f"{0 if bad else 1} passed, {bad} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
