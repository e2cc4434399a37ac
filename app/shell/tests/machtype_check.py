#!/usr/bin/env python3
"""Checks of machtype_drivers.sh.

  machtype_check.py same A B
      A and B hold the same bytes.
  machtype_check.py values CONFIG.reg SERVICE.reg ZQLIB.INI NAME=VALUE...
      The `regedit /E` export CONFIG (UTF-16) holds each Config value as given (a string, or
      a DWORD for Dll, MTYPE and 通信ONLY; '_' in Machine stands for a blank); ini=N: ZQLIB.INI
      read by configparser holds OmachineType N in PC_TYPE_14 and PC_TYPE_15 (ini=-: the file
      is missing or names no type); FDCType=N: the service export holds that DWORD (-: none).
"""
import configparser
import os
import re
import sys

DWORDS = {"Dll", "MTYPE", "通信ONLY", "FDCType"}


def read_export(path):
    """The values of an export's keys: name -> str or int."""
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8")
    values = {}
    for line in text.splitlines():
        m = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
        if not m:
            continue
        name, value = m.group(1), m.group(2)
        if value.startswith("dword:"):
            values[name] = int(value[6:], 16)
        elif value.startswith('"') and value.endswith('"'):
            values[name] = re.sub(r"\\(.)", r"\1", value[1:-1])
        else:
            values[name] = value
    return values


def ini_types(path):
    if not os.path.exists(path):
        return None
    cp = configparser.ConfigParser()
    cp.optionxform = str
    with open(path, encoding="cp932") as f:
        cp.read_file(f)
    return [cp.get(s, "OmachineType", fallback=None) for s in ("PC_TYPE_14", "PC_TYPE_15")]


def values(config, service, ini, wants):
    got = read_export(config)
    svc = read_export(service)
    bad = []
    for want in wants:
        name, value = want.split("=", 1)
        if name == "ini":
            types = ini_types(ini)
            expect = None if value == "-" else [value, value]
            if value == "-" and types is not None and any(types):
                bad.append(f"ZQLIB.INI: {types}, want none")
            elif value != "-" and types != expect:
                bad.append(f"ZQLIB.INI PC_TYPE_14/15: {types}, want {expect}")
            continue
        source = svc if name == "FDCType" else got
        if value == "-":
            if name in source:
                bad.append(f"{name}: {source[name]!r}, want none")
            continue
        expect = int(value) if name in DWORDS else value.replace("_", " ") if name == "Machine" else value
        if source.get(name) != expect:
            bad.append(f"{name}: {source.get(name)!r}, want {expect!r}")
    if bad:
        print("; ".join(bad))
        return 1
    print("written: " + ", ".join(wants))
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "same":
        with open(argv[2], "rb") as a, open(argv[3], "rb") as b:
            if a.read() != b.read():
                print(f"{argv[3]} differs from {argv[2]}")
                return 1
        print(f"unchanged: {os.path.basename(argv[3])}")
        return 0
    if len(argv) >= 5 and argv[1] == "values":
        return values(argv[2], argv[3], argv[4], argv[5:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
