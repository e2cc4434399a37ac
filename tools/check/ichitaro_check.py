#!/usr/bin/env python3
"""Checks an Ichitaro block document (JBW, JAW or JSW) and decodes it to its text.

    ichitaro_check.py FILE [--attrs]       the checks, then the document information and
                                           its lines as UTF-8 (ruled pieces as {R:shape},
                                           a page break as {PB}); --attrs adds each
                                           character's attribute word where it is not zero
    ichitaro_check.py --peer DOCTOOL WORK  exports mksysdoc documents with DOCTOOL in each
                                           format and compares what this reader sees

Written from the formats' description alone (header, block chain table, stream directory,
streams, format fields, line records, JSW block scrambling), not from the converters' code,
so that it is an outside reader of what they write. Exit 1 with the faults listed.
"""
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))


class Fault(Exception):
    pass


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def lead(c):
    return 0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC


FEEDBACK = (0x7956, 0x4703, 0x0B71)


def unscramble(block, p, mode):
    out = bytearray(block)
    reg = 0x62A9 ^ p
    fb = FEEDBACK[mode] ^ p
    for i in range(0, len(out) - 1, 2):
        out[i] ^= reg & 0xFF
        out[i + 1] ^= reg >> 8
        carry = reg & 0x8000
        reg = (reg << 1) & 0xFFFF
        if carry:
            reg ^= fb
    return bytes(out)


class Doc:
    def __init__(self, data, faults):
        self.d = data
        self.faults = faults
        if data[:3] != b"DOC":
            raise Fault("no DOC magic")
        if len(data) < 2048:
            raise Fault("header shorter than 2048 bytes")
        ver = u16(data, 0x12)
        if ver == 3:
            self.kind, self.bs = "JBW", 512
        elif ver == 2:
            self.kind, self.bs = "JAW", 512
        elif ver == 1:
            self.kind, self.bs = "JSW", 1024
        else:
            raise Fault("version word %d" % ver)
        if self.kind != "JSW" and u16(data, 0xEC) != ver:
            faults.append("version not repeated at 0xEC")
        if self.kind == "JSW" and data[0xEC] != ver:
            faults.append("version not repeated at 0xEC")
        self.title = data[0x40:0x7C].split(b"\0")[0].decode("cp932", "replace")
        self.next = {}
        self.tables()

    def block(self, n):
        at = 2048 + self.bs * (n - 1)
        if n < 1 or at + self.bs > len(self.d):
            raise Fault("block %d outside the file" % n)
        return self.d[at:at + self.bs]

    def tables(self):
        wide = self.kind == "JBW"
        w = 4 if wide else 2
        end = 0xFFFFFFFF if wide else 0xFFFF
        rd = (lambda b, i: u32(b, i)) if wide else (lambda b, i: u16(b, i))
        n0 = {"JBW": 56, "JAW": 120, "JSW": 376}[self.kind]
        s0 = self.d[0x100:0x100 + 8 * w + n0 * w]
        heads = [rd(s0, i * w) for i in range(8)]
        if heads[0] != 1 or heads[1] != n0:
            self.faults.append("header table covers %d-%d" % (heads[0], heads[1]))
        want7 = {"JBW": 0x00FFFFFF, "JAW": 0xFDFF, "JSW": 0xFEFF}[self.kind]
        if heads[7] != want7:
            self.faults.append("header table word 7 is %x" % heads[7])
        for i in range(n0):
            self.next[1 + i] = rd(s0, 8 * w + i * w)
        nsec = heads[2]
        prev = 0
        seen = set()
        blocks = 1 if self.kind == "JSW" else 2
        entries = {"JBW": 248, "JAW": 504, "JSW": 504}[self.kind]
        self.section_blocks = set()
        while nsec != end:
            if nsec in seen:
                raise Fault("table sections loop")
            seen.add(nsec)
            raw = b"".join(self.block(nsec + k) for k in range(blocks))
            h = [rd(raw, i * w) for i in range(8)]
            if h[0] != nsec + blocks or h[1] != nsec + blocks + entries - 1:
                self.faults.append("section at %d covers %d-%d" % (nsec, h[0], h[1]))
            if h[3] != prev:
                self.faults.append("section at %d: previous %d, expected %d" % (nsec, h[3], prev))
            for k in range(blocks):
                self.section_blocks.add(nsec + k)
            for i in range(entries):
                self.next[h[0] + i] = rd(raw, 8 * w + i * w)
            prev = nsec
            nsec = h[2]
        self.end = end

    def chain(self, first):
        out, cur, seen = [], first, set()
        while True:
            if cur in seen:
                raise Fault("chain from %d loops at %d" % (first, cur))
            if cur in self.section_blocks:
                raise Fault("chain from %d runs into a table section" % first)
            seen.add(cur)
            out.append(cur)
            nx = self.next.get(cur, 0)
            if nx == self.end:
                return out
            if nx == 0:
                raise Fault("chain from %d ends in a free block %d" % (first, cur))
            cur = nx

    def stream(self, first, size, mode=None, p=0):
        blocks = self.chain(first)
        need = (size + self.bs - 1) // self.bs
        if len(blocks) != max(need, 1):
            self.faults.append("stream at %d: %d blocks for %d bytes" % (first, len(blocks), size))
        data = b"".join(self.block(n) if mode is None else unscramble(self.block(n), p, mode)
                        for n in blocks)
        return data[:size], blocks


def check(path, attrs=False):
    data = open(path, "rb").read()
    faults = []
    doc = Doc(data, faults)
    info = {"kind": doc.kind, "title": doc.title}
    used = {}
    if doc.kind == "JSW":
        dirb = data[0x400:0x800]
        streams = {}
        for k, kind in enumerate((2, 3, 0)):
            e = dirb[64 * k:64 * k + 64]
            if e[0] != 1 or e[2] != kind:
                faults.append("directory entry %d: %r" % (k, e[:4]))
            p = sum(e[54:60])
            streams[kind] = (u16(e, 8), u32(e, 12), p)
        if dirb[192:1024] != b"\xff" * (1024 - 192):
            faults.append("directory tail not 0xFF")
        tfirst, tsize, tp = streams[2]
        text, tb = doc.stream(tfirst, tsize, 0, tp)
        afirst, asize, ap = streams[3]
        runs_raw, ab = doc.stream(afirst, asize, 1, ap)
        ffirst, fsize, fp = streams[0]
        if fsize != 1107:
            faults.append("format size %d" % fsize)
        fmt, fb = doc.stream(ffirst, fsize, 2, fp)
        for name, blocks in (("text", tb), ("runs", ab), ("format", fb)):
            for n in blocks:
                if n in used:
                    faults.append("block %d in %s and %s" % (n, used[n], name))
                used[n] = name
        if len(runs_raw) % 6:
            faults.append("runs not whole records")
        runs = [(runs_raw[i:i + 4], u16(runs_raw, i + 4)) for i in range(0, len(runs_raw) - 5, 6)]
        if u32(fmt, 6) != len(text):
            faults.append("format text size %d, text %d" % (u32(fmt, 6), len(text)))
        info.update(paper=fmt[38], landscape=fmt[40], height=u16(fmt, 42), width=u16(fmt, 44),
                    cpl=u16(fmt, 60), lpp=u16(fmt, 62), vertical=fmt[80], tab=fmt[406])
        records = None
    else:
        dirb = data[0x600:0x800]
        streams = {}
        k = 0
        while k < 8 and dirb[64 * k] != 0xFF:
            e = dirb[64 * k:64 * k + 64]
            kind = u16(e, 2)
            if doc.kind == "JBW":
                streams[kind] = (u32(e, 8), u32(e, 16))
            else:
                streams[kind] = (u16(e, 8), u32(e, 12))
            k += 1
        for kind in (2, 3, 15, 14, 0):
            if kind not in streams:
                raise Fault("no stream of kind %d" % kind)
        got = {}
        for kind in (2, 3, 15, 14, 0):
            first, size = streams[kind]
            s, blocks = doc.stream(first, size)
            for n in blocks:
                if n in used:
                    faults.append("block %d in streams %d and %d" % (n, used[n], kind))
                used[n] = kind
            if u32(s, 0) != size:
                faults.append("stream %d: size word %d, directory %d" % (kind, u32(s, 0), size))
            got[kind] = s
        text = got[2][4:]
        words, lens = got[3][4:], got[15][4:]
        if len(words) != len(lens):
            faults.append("attribute words %d bytes, run lengths %d" % (len(words), len(lens)))
        runs = [(words[i:i + 4], u32(lens, i)) for i in range(0, min(len(words), len(lens)), 4)]
        fmt = got[0]
        want = 1843 if doc.kind == "JBW" else 879
        if len(fmt) != want:
            faults.append("format stream %d bytes" % len(fmt))
        lr = got[14]
        count = u16(lr, 4)
        records, at = [], 6
        while at < len(lr):
            short = lr[at + 1] & 0x80
            records.append(lr[at:at + (4 if short else 22)])
            at += 4 if short else 22
        if len(records) != count:
            faults.append("line records: count %d, %d found" % (count, len(records)))
        if doc.kind == "JBW":
            f = {}
            at = 4
            while at + 6 <= len(fmt):
                tag, length = u16(fmt, at), u32(fmt, at + 2)
                if length < 6:
                    faults.append("format record of length %d" % length)
                    break
                f[tag] = at + 6
                at += length
            if at != len(fmt):
                faults.append("format records end at %d" % at)
            for tag in (0x3001, 0x3002, 0x3061, 0x3062, 0x30C1):
                if tag not in f:
                    raise Fault("no format record %04X" % tag)
            p, lay = f[0x3061], f[0x3062]
            tsize, nrec = u32(fmt, f[0x3001]), u16(fmt, f[0x3002])
            info.update(paper=fmt[p] & 15, landscape=fmt[p] & 0x10, height=u16(fmt, p + 2),
                        width=u16(fmt, p + 4), cpl=u16(fmt, lay), lpp=u16(fmt, lay + 12),
                        vertical=u16(fmt, lay + 16), tab=fmt[f[0x30C1] + 33])
        else:
            tsize, nrec = u32(fmt, 10), u16(fmt, 20)
            info.update(paper=fmt[84] & 15, landscape=fmt[84] & 0x10, height=u16(fmt, 86),
                        width=u16(fmt, 88), cpl=u16(fmt, 106), lpp=u16(fmt, 118),
                        vertical=u16(fmt, 122), tab=fmt[657])
        if tsize != len(text):
            faults.append("format text size %d, text %d" % (tsize, len(text)))
        if nrec != (count - 1) & 0xFFFF:
            faults.append("format line records %d, stream %d" % (nrec, count))
    if sum(n for _, n in runs) != len(text):
        faults.append("runs cover %d of %d text bytes" % (sum(n for _, n in runs), len(text)))
    word_of = []
    for w, n in runs:
        word_of += [w] * n
    lines, line_bytes = decode(text, word_of, attrs)
    if records is not None and lines:
        # One record a line and two closing ones; each holds its line's byte count.
        if len(records) != len(line_bytes) + 2:
            faults.append("%d line records for %d lines" % (len(records), len(line_bytes)))
        for i, (r, n) in enumerate(zip(records, line_bytes)):
            if r[0] != n & 0xFF:
                faults.append("line %d: record says %d bytes, text %d" % (i + 1, r[0], n))
        if len(records) >= 2 and (records[-2][6] != 1 or records[-1][6] != 0):
            faults.append("closing line records")
    return info, lines, faults


SHAPES = {}


def decode(text, words, attrs):
    """The lines of the text; a line ends after 0xFE A, B, E or H. Also each line's bytes."""
    lines, cur, counts = [], "", []
    start = 0
    i = 0
    last = None

    def mark(j):
        nonlocal cur, last
        if not attrs:
            return
        w = words[j] if j < len(words) else b"\0\0\0\0"
        if w != last and w != b"\0\0\0\0":
            cur += "<%s>" % w.hex()
        last = w

    while i < len(text):
        c = text[i]
        if c == 0xFE and i + 1 < len(text):
            code = chr(text[i + 1])
            i += 2
            if code in "ABEH":
                if code == "B":
                    cur += "{PB}"
                lines.append(cur)
                counts.append(i - start)
                cur, start, last = "", i, None
            elif code == "P":
                cur += "　"
            continue
        if c == 0xFD and i + 1 < len(text):
            mark(i)
            s = text[i + 1]
            cur += " " if s & 0x20 else "{R:%d}" % (s & 0x0F)
            i += 2
        elif c in (0x11, 0x12) and doc_kind != "JSW":
            i += 3
        elif c == 0x1D:
            i += 2
        elif c == 0x1C:
            cur += " " if i + 1 < len(text) and text[i + 1] == 0x22 else "　"
            i += 3
        elif c == 0x1F:
            i += max(u16(text, i + 2) if i + 3 < len(text) else 4, 4)
        elif c == 0x09:
            cur += "\t"
            i += 1
        elif lead(c) and i + 1 < len(text):
            mark(i)
            cur += text[i:i + 2].decode("cp932", "replace")
            i += 2
        else:
            mark(i)
            cur += bytes([c]).decode("cp932", "replace")
            i += 1
    if cur:
        lines.append(cur)
        counts.append(i - start)
    return lines, counts


doc_kind = ""


def main_check(path, attrs):
    global doc_kind
    try:
        with open(path, "rb") as f:
            v = struct.unpack_from("<H", f.read(0x14), 0x12)[0]
        doc_kind = {3: "JBW", 2: "JAW", 1: "JSW"}.get(v, "")
        info, lines, faults = check(path, attrs)
    except (Fault, struct.error, IndexError) as e:
        print("fault: %s" % e)
        return 1
    print(" ".join("%s=%s" % (k, v) for k, v in info.items()))
    for l in lines:
        print("line %s" % l)
    for f in faults:
        print("fault: %s" % f)
    return 1 if faults else 0


def peer(tool, work):
    mksysdoc = os.path.join(ROOT, "tools", "mksysdoc")
    os.makedirs(work, exist_ok=True)
    lib = os.path.join(work, "ichitaro.doc")
    desc = os.path.join(ROOT, "engine", "document", "tests", "data", "ichitaro.desc")
    subprocess.run([sys.executable, mksysdoc, desc, lib], check=True)
    ruled = "{R:12}{R:12}{R:12}{R:5}{R:15}{R:3}" + " " * 68
    want = {
        "ICHI": ["下線網影太斜枠ab ｶﾅ", "倍幅{PB}", "表の前", ruled,
                 "{R:3}{R:10}漢字" + " " * 72],
        "LAND": ["xyz"],
    }
    info_want = {"ICHI": dict(paper=0, cpl=80, lpp=60, height=11880, width=8400, tab=8),
                 "LAND": dict(paper=3, cpl=60, lpp=40, height=11880, width=16800, tab=8)}
    failures = []
    global doc_kind
    for kind in ("jbw", "jaw", "jsw"):
        doc_kind = kind.upper()
        for name in ("ICHI", "LAND"):
            out = os.path.join(work, "%s.%s" % (name, kind.upper()))
            r = subprocess.run([tool, "export", lib, name, out, kind], capture_output=True)
            if r.returncode:
                failures.append("%s %s: export %s" % (kind, name, r.stdout.decode().strip()))
                continue
            try:
                info, lines, faults = check(out, attrs=(name == "ICHI"))
            except (Fault, struct.error, IndexError) as e:
                failures.append("%s %s: %s" % (kind, name, e))
                continue
            failures += ["%s %s: %s" % (kind, name, f) for f in faults]
            plain = [strip_attrs(l) for l in lines]
            if plain != want[name]:
                failures.append("%s %s: lines %r, expected %r" % (kind, name, plain, want[name]))
            for k, v in info_want[name].items():
                if info.get(k) != v:
                    failures.append("%s %s: %s=%r, expected %r" % (kind, name, k, info.get(k), v))
            if name == "LAND" and not info["landscape"]:
                failures.append("%s LAND: not landscape" % kind)
            if name == "ICHI":
                # Underline, both shading bits, one, the two outline kinds and a frame.
                want_words = ["<00000001>下", "<0000c000>網", "<00008000>影", "<00000030>太",
                              "<00000010>斜", "<40000000>枠"]
                for w in want_words:
                    if w not in lines[0]:
                        failures.append("%s ICHI: no %s in %r" % (kind, w, lines[0]))
                if info["title"] != "一太郎文書":
                    failures.append("%s ICHI: title %r" % (kind, info["title"]))
        # Back in through the importer: the text comes back (read by mksysdoc).
        back = os.path.join(work, "back-%s.doc" % kind)
        subprocess.run([sys.executable, mksysdoc, desc, back], check=True)
        r = subprocess.run([tool, "import", back, os.path.join(work, "ICHI." + kind.upper()),
                            "BACK"], capture_output=True)
        if r.returncode:
            failures.append("%s: import %s" % (kind, r.stdout.decode().strip()))
            continue
        dump = subprocess.run([sys.executable, mksysdoc, "--read", back], capture_output=True,
                              check=True).stdout.decode("utf-8")
        if "下線{D:D5}網{D:D6}影{D:D1}太{D:D2}斜{D:4C}枠ab ｶﾅ" not in dump:
            failures.append("%s: import did not keep the first line" % kind)
    for f in failures:
        print(f)
    return 1 if failures else 0


def strip_attrs(line):
    out, skip = "", False
    for ch in line:
        if ch == "<":
            skip = True
        elif ch == ">" and skip:
            skip = False
        elif not skip:
            out += ch
    return out


def main(argv):
    if len(argv) == 3 and argv[0] == "--peer":
        return peer(argv[1], argv[2])
    if len(argv) in (1, 2) and not argv[0].startswith("--"):
        return main_check(argv[0], "--attrs" in argv[1:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
