#!/usr/bin/env python3
"""Reads the ZQLIB.INI our writers made with Python's configparser and checks every value."""
import configparser
import os
import subprocess
import sys
import tempfile


def main():
    writer = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([writer, d], check=True, stdout=subprocess.DEVNULL)
        cp = configparser.ConfigParser(interpolation=None, strict=True)
        with open(os.path.join(d, "ZQLIB.INI"), encoding="cp932", newline="") as f:
            cp.read_file(f)
        want = {
            ("PC_TYPE_15", "OmachineType"): "23",
            ("PC_TYPE_BACKUP", "OmachineType"): "9999",
            ("CHGRPM", "chgRpmSts"): "0",
            ("ADD_IN15", "QzrPath"): "C:\\QZR",
            ("ADD_IN15", "DocPath"): "C:\\QZR\\VRNDOC",
            ("ADD_IN15", "QzrExec"): "QZREXEC.EXE",
            ("ADD_IN15", "ConvTime"): "-42",
            ("GRP", "grpName"): "文書グループ",
            ("QZVDlG_INFO_0000", "DateInfo"): "1,2,3,4,Y",
            ("ZQ_INFO", "netFlg"): "1",
        }
        bad = 0
        for (sec, key), value in want.items():
            got = cp.get(sec, key, fallback=None)
            if got != value:
                print(f"[{sec}] {key}: got {got!r}, want {value!r}")
                bad += 1
        if bad:
            return 1
        print(f"configparser read {len(want)} values as written")
        return 0


if __name__ == "__main__":
    sys.exit(main())
