#!/usr/bin/env python3
"""Writes the seeds of pages_fuzz (seeds/pages_fuzz/seed-NN): the typed texts of the page
tests over a Zelk32.PRM with the names those tests use, and over one damaged as a broken
write leaves it (fields without their NUL, a name ending in half a kanji)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def prm(fields, damaged=False):
    b = bytearray(2 + 3345 + 72)
    struct.pack_into('<H', b, 0, 0x7c)
    for off, val in fields.items():
        b[2 + off:2 + off + len(val)] = val
    if damaged:
        b[2 + 14:2 + 32] = b'A' * 18                 # IF without NUL
        b[2 + 37:2 + 293] = b'x' * 256               # MF without NUL
        b[2 + 1686:2 + 1697] = b'(' + b'D' * 10      # label without NUL
        b[2 + 1675:2 + 1684] = b'C' * 8 + b'\x95'    # DN ending in a lead byte
    b[2 + 3345] = ord('0')                           # IBMFLG
    return bytes(b)


def seed(op, cid, job, text, p):
    t = text.encode('cp932')
    return bytes([op]) + struct.pack('<HI', cid, job) + bytes([len(t)]) + t + p


BASE = {14: b'CUSTMAST    ', 1675: b'LDIR', 1753: b'ABCD000001', 293: b'C:\\FLD\\OLD.FLD',
        1405: b'D:\\COMM\\IN.TXT', 37: b'C:\\OUT\\CUST.CSV', 2431: b'.csv', 2420: b'.sdf',
        557: b'\x02', 1764: b'\x03'}
P = prm(BASE)
D = prm(BASE, True)
SEEDS = [
    seed(0, 5001, 0, '顧客表', P), seed(0, 5006, 0, 'A' * 16 + '表', P),
    seed(0, 11500, 0x0600002b, 'AB', P), seed(0, 11700, 0, 'SALES', P),
    seed(0, 6000, 0, 'p' * 252 + '表', P), seed(0, 5003, 0, '70000', P),
    seed(0, 5101, 0, 'LDIR', D), seed(0, 6205, 0, 'Sheet1', D),
    seed(1, 6001, 0, 'NEW.txt', P), seed(1, 5500, 0, '', P), seed(1, 5001, 0, 'custmast  ', D),
    seed(1, 11301, 0, 'RUN.txt', P),
    seed(2, 6000, 0x81100005, 'C:\\OUT\\', P), seed(2, 6000, 0x81100005, 'C:\\OUT\\A.dat', P),
    seed(3, 6000, 0x81100006, 'C:\\OUT\\A.tsv', P), seed(2, 6000, 0x8410000a, 'C:\\出力\\', P),
    seed(2, 6000, 0x81100005, 'C:\\' + 'd' * 248 + '\\', D),
    seed(2, 6000, 0x81000001, 'C:\\IN\\A.WK1', P),
]
out = os.path.join(HERE, 'seeds', 'pages_fuzz')
os.makedirs(out, exist_ok=True)
for i, s in enumerate(SEEDS):
    with open(os.path.join(out, 'seed-%02d' % i), 'wb') as f:
        f.write(s)
