#!/usr/bin/env python3
"""Probemach.INI read by configparser: [Data] Type 199 and NX 0, the other section kept."""
import configparser
import sys

c = configparser.ConfigParser()
with open(sys.argv[1], encoding="cp932", newline="") as f:
    text = f.read()
assert "\r\n" in text and "\n" not in text.replace("\r\n", ""), "CR LF line ends"
c.read_string(text)
assert c["Data"]["Type"] == "199", c["Data"]["Type"]
assert c["Data"]["NX"] == "0", c["Data"]["NX"]
assert c["Data"]["OS"] == "0"
assert c["Other"]["Keep"] == "1"
print("Probemach.INI read by configparser")
