#!/usr/bin/env python3
"""Zoned and packed fields against GnuCOBOL: the same values written by our field writers
and by COBOL COMPUTE ... ROUNDED (with ON SIZE ERROR), and the same bytes read by our
readers and by COBOL MOVE to an edited item.

GnuCOBOL's default sign (ASCII) is our code set 1 byte for byte (plus zone 0x30, minus
0x70); with -fsign=EBCDIC a signed digit is the ASCII letter whose EBCDIC code is our
zone and digit ({ A-I for C0-C9, } J-R for D0-D9), so code set 0 zoned bytes are mapped
through that table. Packed fields (C plus, D minus, F unsigned) are our code set 0.

usage: fields_vs_cobol.py FIELDS_PEER_DUMP [WORKDIR]
"""
import decimal
import os
import random
import subprocess
import sys
import tempfile

D = decimal.Decimal
EBC_TO_ASC = {0xF0: "0123456789", 0xC0: "{ABCDEFGHI", 0xD0: "}JKLMNOPQR"}


def ebcdic_zoned_to_ascii(hexstr):
    out = []
    for i in range(0, len(hexstr), 2):
        b = int(hexstr[i:i + 2], 16)
        out.append("%02X" % ord(EBC_TO_ASC[b & 0xF0][b & 0x0F]))
    return "".join(out)


def cases():
    """(kind, code set, n, decimals, sign flag, value text)"""
    rnd = random.Random(1234)
    out = []
    fixed = [
        # ties that are exact in binary: half away from zero
        ("2.5", 1, 0), ("-2.5", 1, 0), ("0.5", 1, 0), ("12.25", 4, 1), ("-12.75", 4, 1),
        ("0.125", 3, 2), ("-0.375", 3, 2), ("99.5", 2, 0), ("-99.5", 3, 0), ("1.5", 3, 0),
        # overflow, also by rounding up
        ("12345", 4, 0), ("9.96", 2, 1), ("-100", 2, 0), ("999.95", 5, 1), ("1000", 3, 0),
        ("0", 1, 0), ("-0.4", 2, 0), ("9007199254740992", 18, 0), ("-9007199254740991", 17, 0),
        ("123456.78", 9, 2), ("0.001", 3, 3), ("-0.0049", 4, 2),
    ]
    for value, n, dec in fixed:
        for kind, cs in (("U", 0), ("U", 1), ("P", 0)):
            for sign in (1, 0):
                out.append((kind, cs, n, dec, sign, value))
    for _ in range(150):
        n = rnd.randint(1, 15)
        dec = rnd.randint(0, n)
        # one digit more than the field keeps, never 5: double rounding cannot cross a tie
        digits = rnd.randint(1, n + 1)
        k = rnd.randrange(10 ** (digits - 1), 10 ** digits)
        extra = rnd.choice([0, 1, 2, 3, 4, 6, 7, 8, 9])
        text = str(D(k * 10 + extra).scaleb(-(dec + 1)))
        if rnd.random() < 0.4:
            text = "-" + text
        kind, cs = rnd.choice([("U", 0), ("U", 1), ("P", 0)])
        out.append((kind, cs, n, dec, rnd.randint(0, 1), text))
    return out


def run_dump(dump, lines):
    res = subprocess.run([dump], input="\n".join(lines) + "\n", capture_output=True, text=True, check=True)
    return res.stdout.splitlines()


def pic(n, dec, signed):
    s = "S" if signed else ""
    whole = n - dec
    p = s + ("9(%d)" % whole if whole else "")
    if dec:
        p += "V9(%d)" % dec
    return p


def cobol_program(writes, reads):
    ws, proc = [], []
    for i, (kind, cs, n, dec, sign, value) in enumerate(writes):
        digits = n | 1 if kind == "P" else n
        usage = " COMP-3" if kind == "P" else ""
        length = digits // 2 + 1 if kind == "P" else n
        ws.append("01 W%dF PIC %s%s." % (i, pic(digits, dec, sign), usage))
        ws.append("01 W%dX REDEFINES W%dF PIC X(%d)." % (i, i, length))
        proc += [
            "MOVE 0 TO OVF",
            "MOVE ALL X\"00\" TO W%dX" % i,
            "COMPUTE W%dF ROUNDED = %s ON SIZE ERROR MOVE 1 TO OVF END-COMPUTE" % (i, value),
            "MOVE W%dX TO BUF MOVE %d TO BLEN" % (i, length),
            "DISPLAY \"W %d \" OVF \" \" WITH NO ADVANCING" % i,
            "PERFORM SHOW-HEX",
        ]
    for i, (kind, cs, n, dec, hexstr) in enumerate(reads):
        digits = n | 1 if kind == "P" else n
        usage = " COMP-3" if kind == "P" else ""
        ws.append("01 R%dF PIC %s%s." % (i, pic(digits, dec, True), usage))
        ws.append("01 R%dX REDEFINES R%dF PIC X(%d)." % (i, i, len(hexstr) // 2))
        proc += [
            "MOVE X\"%s\" TO R%dX" % (hexstr, i),
            "MOVE R%dF TO ED" % i,
            "DISPLAY \"R %d \" ED" % i,
        ]
    return "\n".join([
        "IDENTIFICATION DIVISION.", "PROGRAM-ID. FIELDPEER.", "DATA DIVISION.", "WORKING-STORAGE SECTION.",
        "01 OVF PIC 9.", "01 BUF PIC X(20).", "01 BLEN PIC 99.", "01 I PIC 99.", "01 V PIC 999.",
        "01 H PIC 99.", "01 L PIC 99.", "01 HEXD PIC X(16) VALUE \"0123456789ABCDEF\".",
        "01 ED PIC -9(19).9(19).",
    ] + ws + ["PROCEDURE DIVISION.", "MAIN.", ] + proc + [
        "STOP RUN.",
        "SHOW-HEX.",
        "PERFORM VARYING I FROM 1 BY 1 UNTIL I > BLEN",
        "COMPUTE V = FUNCTION ORD(BUF(I:1)) - 1",
        "DIVIDE V BY 16 GIVING H REMAINDER L",
        "DISPLAY HEXD(H + 1:1) HEXD(L + 1:1) WITH NO ADVANCING",
        "END-PERFORM",
        "DISPLAY \" \".",
    ]) + "\n"


def run_cobol(workdir, name, writes, reads, flags):
    src = os.path.join(workdir, name + ".cob")
    exe = os.path.join(workdir, name)
    with open(src, "w") as f:
        f.write(cobol_program(writes, reads))
    subprocess.run(["cobc", "-x", "-free"] + flags + ["-o", exe, src], check=True)
    out = subprocess.run([exe], capture_output=True, text=True, check=True).stdout.splitlines()
    wr, rd = {}, {}
    for line in out:
        parts = line.split()
        if parts and parts[0] == "W":
            wr[int(parts[1])] = (int(parts[2]), parts[3] if len(parts) > 3 else "")
        elif parts and parts[0] == "R":
            rd[int(parts[1])] = D(parts[2])
    return wr, rd


def main():
    dump = sys.argv[1]
    workdir = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="fieldpeer")
    os.makedirs(workdir, exist_ok=True)
    allw = cases()
    ours_w = run_dump(dump, ["W %s %d %d %d %d %s" % c for c in allw])

    # Readers: our writers' bytes, and bytes no writer makes (a lead digit in an even
    # packed field, an F sign, unsigned zoned bytes).
    reads = []
    for (kind, cs, n, dec, sign, value), line in zip(allw, ours_w):
        r, hexstr = line.split()
        if int(r):
            reads.append((kind, cs, n, dec, hexstr))
    reads += [("P", 0, 4, 0, "91234C"), ("P", 0, 4, 2, "12345D"), ("P", 0, 3, 1, "123F"),
              ("U", 0, 3, 1, "F1F2F3"), ("U", 1, 3, 1, "313233"), ("P", 0, 18, 4, "1234567890123456789D"),
              ("U", 1, 2, 0, "3070"), ("U", 0, 2, 0, "F0D0")]
    ours_r = run_dump(dump, ["R %s %d %d %d %s" % c for c in reads])

    failures = 0
    checked = 0
    for ebcdic in (False, True):
        # EBCDIC zoned in the -fsign=EBCDIC program; packed and ASCII zoned in the other.
        pick = (lambda kind, cs: kind == "U" and cs == 0) if ebcdic else (lambda kind, cs: not (kind == "U" and cs == 0))
        widx = [i for i, c in enumerate(allw) if pick(c[0], c[1])]
        ridx = [i for i, c in enumerate(reads) if pick(c[0], c[1])]
        rcob = [(k, cs, n, d, ebcdic_zoned_to_ascii(h) if ebcdic else h) for (k, cs, n, d, h) in (reads[i] for i in ridx)]
        wr, rd = run_cobol(workdir, "peer_ebcdic" if ebcdic else "peer_ascii", [allw[i] for i in widx], rcob,
                           ["-fsign=EBCDIC"] if ebcdic else [])
        for j, i in enumerate(widx):
            r, hexstr = ours_w[i].split()
            ovf, chex = wr[j]
            mine = ebcdic_zoned_to_ascii(hexstr) if (ebcdic and int(r)) else hexstr
            checked += 1
            if (int(r) == 0) != (ovf == 1) or (int(r) and mine != chex):
                failures += 1
                print("write %s: ours %s %s, cobol overflow %d %s" % (allw[i], r, hexstr, ovf, chex))
        for j, i in enumerate(ridx):
            ours = D(ours_r[i])
            theirs = rd[j]
            checked += 1
            if abs(ours - theirs) > abs(theirs) * D("1e-15") + D("1e-30"):
                failures += 1
                print("read %s: ours %s, cobol %s" % (reads[i], ours, theirs))
    print("%d cases checked against GnuCOBOL, %d differ" % (checked, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
