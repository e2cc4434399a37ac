#!/usr/bin/env python3
"""Checks an Ichitaro block document (JBW, JAW or JSW) and prints its text as UTF-8 lines.

    ichitaro_indep.py FILE [--quiet]         check FILE, print its text (exit 1 on a fault)
    ichitaro_indep.py --peer DOCTOOL OUTDIR  make libraries with tools/mksysdoc, export them
                                             with DOCTOOL to all three formats, check each
                                             file and compare its text with the document's

Written from the formats' description alone, without looking at the engine's file layer,
so that a misreading in one is not repeated in the other. Faults are printed as
"FAULT offset: what is expected / what the file holds".
"""
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MKSYSDOC = os.path.join(HERE, "..", "mksysdoc")

JSW_FEEDBACK = {0: 0x7956, 1: 0x4703, 2: 0x0B71}
LEAD = set(range(0x81, 0xA0)) | set(range(0xE0, 0xFD))


class Doc:
    def __init__(self, data, name):
        self.data = data
        self.name = name
        self.faults = []

    def fault(self, where, text):
        self.faults.append("FAULT %s: %s" % (("0x%X" % where) if isinstance(where, int) else where, text))

    def u8(self, o):
        return self.data[o] if o < len(self.data) else 0

    def u16(self, o):
        return struct.unpack_from("<H", self.data, o)[0] if o + 2 <= len(self.data) else 0

    def u32(self, o):
        return struct.unpack_from("<I", self.data, o)[0] if o + 4 <= len(self.data) else 0

    def expect(self, o, want, got, what):
        if want != got:
            self.fault(o, "%s: expected %r, file holds %r" % (what, want, got))


def scramble(block, p, mode):
    """The JSW block scrambling; it undoes itself."""
    reg = 0x62A9 ^ p
    fb = JSW_FEEDBACK[mode] ^ p
    out = bytearray(block)
    for i in range(0, len(out) - 1, 2):
        w = out[i] | (out[i + 1] << 8)
        w ^= reg
        out[i], out[i + 1] = w & 0xFF, w >> 8
        carry = reg & 0x8000
        reg = (reg << 1) & 0xFFFF
        if carry:
            reg ^= fb
    return bytes(out)


class Layout:
    """What differs between the three builds."""

    def __init__(self, kind):
        self.kind = kind
        if kind == "JBW":
            self.version, self.block, self.wide = 3, 512, True
            self.s0_entries, self.sec_entries, self.sec_blocks = 56, 248, 2
            self.dir_at, self.fmt_size = 0x600, 1843
        elif kind == "JAW":
            self.version, self.block, self.wide = 2, 512, False
            self.s0_entries, self.sec_entries, self.sec_blocks = 120, 504, 2
            self.dir_at, self.fmt_size = 0x600, 879
        else:
            self.version, self.block, self.wide = 1, 1024, False
            self.s0_entries, self.sec_entries, self.sec_blocks = 376, 504, 1
            self.dir_at, self.fmt_size = 0x400, 1107
        self.end = 0xFFFFFFFF if self.wide else 0xFFFF


def block_at(lay, n):
    return 2048 + lay.block * (n - 1)


def load_chains(d, lay):
    """Every section of the chain table: block -> next; the blocks sections occupy."""
    nxt, section_blocks = {}, set()
    w = 4 if lay.wide else 2
    rd = d.u32 if lay.wide else d.u16

    def read_section(at, entries, first_expected, last_expected, head7, label):
        head = [rd(at + w * i) for i in range(8)]
        d.expect(at, first_expected, head[0], label + " head word 0 (first block)")
        d.expect(at + w, last_expected, head[1], label + " head word 1 (last block)")
        if head7 is not None:
            d.expect(at + 7 * w, head7, head[7], label + " head word 7")
        for i in range(entries):
            nxt[first_expected + i] = rd(at + 8 * w + w * i)
        return head

    s0h7 = {"JBW": 0x00FFFFFF, "JAW": 0xFDFF, "JSW": 0xFEFF}[lay.kind]
    head = read_section(0x100, lay.s0_entries, 1, lay.s0_entries, s0h7, "section 0")
    d.expect(0x100 + 3 * w, lay.end, head[3], "section 0 previous-section word")
    last, prev_sec, seen = lay.s0_entries, 0, set()
    while head[2] != lay.end:
        s = head[2]
        if s in seen or s < 1 or block_at(lay, s) + lay.block * lay.sec_blocks > len(d.data):
            d.fault(0x100, "next-section word names block %d outside the file or seen before" % s)
            break
        seen.add(s)
        d.expect("section at block %d" % s, last + 1, s, "a new section lies after the last block covered")
        at = block_at(lay, s)
        first = s + lay.sec_blocks
        section_blocks.update(range(s, first))
        head = read_section(at, lay.sec_entries, first, first + lay.sec_entries - 1,
                            None if lay.kind == "JBW" else 0xFFFF, "section at block %d" % s)
        if lay.kind == "JSW":
            d.expect(at + 14, 0xFFFF, head[7], "section head word 7")
        last = first + lay.sec_entries - 1
        prev_sec = s
    return nxt, section_blocks


def follow(d, lay, nxt, first, label, claimed):
    blocks, b = [], first
    while True:
        if b < 1 or b in nxt and False:
            break
        if b in claimed:
            d.fault(block_at(lay, b), "%s: block %d already belongs to %s" % (label, b, claimed[b]))
            break
        if block_at(lay, b) + lay.block > len(d.data):
            d.fault(block_at(lay, b), "%s: block %d lies beyond the file end" % (label, b))
            break
        claimed[b] = label
        blocks.append(b)
        if b not in nxt:
            d.fault(label, "block %d is not covered by any chain section" % b)
            break
        n = nxt[b]
        if n == lay.end:
            break
        if n == 0:
            d.fault(label, "chain of block %d is marked free inside the stream" % b)
            break
        b = n
    return blocks


def read_stream(d, lay, blocks, size, label, scr=None):
    data = b"".join(d.data[block_at(lay, b):block_at(lay, b) + lay.block] for b in blocks)
    want = max(1, -(-size // lay.block))
    if len(blocks) != want:
        d.fault(label, "stream of %d bytes needs %d blocks, its chain has %d" % (size, want, len(blocks)))
    if scr is not None:
        p, mode = scr
        data = b"".join(scramble(data[i:i + lay.block], p, mode) for i in range(0, len(data), lay.block))
    return data[:size]


def check_header(d, lay):
    if d.data[:3] != b"DOC":
        d.fault(0, "magic: expected b'DOC', file holds %r" % d.data[:3])
        return False
    d.expect(0x12, lay.version, d.u16(0x12), "format version word")
    if lay.kind == "JSW":
        d.expect(0xEC, lay.version, d.u8(0xEC), "version byte repeated")
        d.expect(0x80, b"JXW.JEX\0", d.data[0x80:0x88], "name field")
        d.expect(0x90, b"JDASH.JEX\0", d.data[0x90:0x9A], "second name field")
    else:
        d.expect(0xEC, lay.version, d.u16(0xEC), "version word repeated")
        d.expect(0x80, b"JXW.JEX\0", d.data[0x80:0x88], "name field")
    d.expect(0x08, b" " * 8, d.data[8:16], "blank field")
    return True


def directory(d, lay):
    ents = {}
    for i in range(8 if lay.kind != "JSW" else 3):
        at = lay.dir_at + 64 * i
        if d.u8(at) == 0xFF:
            break
        kind = d.u16(at + 2)
        if lay.kind == "JBW":
            first, size = d.u32(at + 8), d.u32(at + 16)
        else:
            first, size = d.u16(at + 8), d.u32(at + 12)
        d.expect(at, 1, d.u16(at) if lay.kind != "JSW" else d.u8(at), "entry %d in-use word" % i)
        p = sum(d.data[at + 54:at + 60])
        ents[kind] = (first, size, p, at)
    return ents


class Text:
    """Decodes the text stream into lines (UTF-8 strings), ruled pieces as box characters."""

    BOX = {0: "\u3000"}

    def __init__(self, kind, tab):
        self.kind, self.tab = kind, tab
        self.lines, self.cur, self.page_breaks = [], [], 0
        self.line_ends = []  # text offset after each line end code

    def out(self, b):
        self.cur.append(b)

    def end_line(self, pos):
        self.lines.append(b"".join(self.cur))
        self.cur = []
        self.line_ends.append(pos)

    def decode(self, t, d):
        i, n = 0, len(t)
        jsw = self.kind == "JSW"
        while i < n:
            c = t[i]
            if c == 0x09:
                if jsw and i + 1 < n and t[i + 1] == 0x06:
                    j = i + 1
                    while j < n and t[j] == 0x06:
                        self.out(b" ")
                        j += 1
                    i = j
                    continue
                col = len(b"".join(self.cur))
                if self.tab:
                    self.out(b" " * (self.tab - col % self.tab))
                i += 1
            elif c in (0x11, 0x12) and not jsw:
                i += 3
            elif c == 0x1C:
                if i + 2 >= n:
                    d.fault("text+%d" % i, "0x1C code cut by the text end")
                self.out(b" " if i + 1 < n and t[i + 1] == 0x22 else "\u3000".encode("cp932"))
                i += 3
            elif c == 0x1D:
                i += 2
            elif c == 0x1E:
                if jsw:
                    ln = struct.unpack_from("<H", t, i + 2)[0] - struct.unpack_from("<H", t, i + 8)[0] \
                        if i + 10 <= n else 0
                else:
                    ln = t[i + 2] if i + 2 < n else 0
                if ln < 1:
                    d.fault("text+%d" % i, "0x1E block of length %d" % ln)
                    ln = 1
                i += ln
            elif c == 0x1F:
                ln = struct.unpack_from("<H", t, i + 2)[0] if i + 4 <= n else 0
                want = bytes([0x1F, 0, 7, 0, 0 if jsw else 1, 1, 1])
                if t[i:i + 7] != want:
                    d.fault("text+%d" % i, "ruled-line prefix: expected %s, file holds %s"
                            % (want.hex(), t[i:i + 7].hex()))
                if ln < 4:
                    d.fault("text+%d" % i, "0x1F block of length %d" % ln)
                    ln = 4
                i += ln
            elif c == 0xFD:
                s = t[i + 1] if i + 1 < n else 0
                if s & 0x20:
                    self.out(b" ")
                elif s & 0xF0 != 0x80 or s & 0x0F == 0:
                    d.fault("text+%d" % i, "ruled-line character 0x%02X: expected 0x81-0x8F" % s)
                else:
                    self.out(b"\x86\x00")  # placeholder for the NEC ruled-line row
                i += 2
            elif c == 0xFE:
                code = chr(t[i + 1]) if i + 1 < n else "?"
                i += 2
                ends = "ACHJK" if jsw else "ACEJKF"
                if jsw and code in "EI":
                    ends += code
                if code in ends or (not jsw and code == "H"):
                    self.end_line(i)
                elif code == "B":
                    self.page_breaks += 1
                    self.out(b"\x0c")
                    self.end_line(i)
                elif code == "P":
                    self.out("\u3000".encode("cp932"))
            elif c in LEAD:
                if i + 1 >= n:
                    d.fault("text+%d" % i, "lead byte 0x%02X at the text end" % c)
                self.out(t[i:i + 2])
                i += 2
            else:
                self.out(t[i:i + 1])
                i += 1
        if self.cur:
            self.end_line(n)

    def utf8_lines(self):
        res = []
        for raw in self.lines:
            s = []
            j = 0
            while j < len(raw):
                if raw[j] == 0x86 and j + 1 < len(raw) and raw[j + 1] == 0:
                    s.append("\u253c")  # ruled-line piece
                    j += 2
                elif raw[j] in (0x85, 0x86) and j + 1 < len(raw):
                    s.append("\ufffd")  # NEC-only code
                    j += 2
                elif raw[j] in LEAD and j + 1 < len(raw):
                    s.append(raw[j:j + 2].decode("cp932", "replace"))
                    j += 2
                elif raw[j] == 0x0C:
                    s.append("{PB}")
                    j += 1
                else:
                    s.append(raw[j:j + 1].decode("cp932", "replace"))
                    j += 1
            res.append("".join(s))
        return res


def check_runs(d, lay, words, lens, text_len, rec=4):
    total = 0
    if lay.kind == "JSW":
        if len(words) % 6:
            d.fault("attribute runs", "stream size %d is not a multiple of 6" % len(words))
        for k in range(0, len(words) - 5, 6):
            ln = struct.unpack_from("<H", words, k + 4)[0]
            if ln == 0:
                d.fault("attribute runs+%d" % k, "run of length 0")
            total += ln
    else:
        if len(words) != len(lens):
            d.fault("attribute streams", "%d attribute-word bytes against %d run-length bytes"
                    % (len(words), len(lens)))
        for k in range(0, min(len(words), len(lens)) - 3, 4):
            ln = struct.unpack_from("<I", lens, k)[0]
            if ln == 0 or ln >= 32768:
                d.fault("run lengths+%d" % k, "run length %d: expected 1 to 32767" % ln)
            total += ln
    if total != text_len:
        d.fault("attribute runs", "runs cover %d text bytes, the text has %d" % (total, text_len))


def check_line_records(d, recs, text, cpl, lpp):
    if len(recs) < 2:
        d.fault("line records", "stream shorter than its count word")
        return 0
    count = struct.unpack_from("<H", recs, 0)[0]
    k, parsed, sizes = 2, [], []
    while k < len(recs):
        short = len(recs) - k >= 4 and recs[k + 1] == 0x80
        ln = 4 if short else 22
        if k + ln > len(recs):
            d.fault("line records+%d" % k, "record cut by the stream end")
            break
        parsed.append(recs[k:k + ln])
        k += ln
    if count != len(parsed):
        d.fault("line records", "count word %d, the stream holds %d records" % (count, len(parsed)))
    if not parsed:
        return count
    tail = parsed[-2:]
    if len(tail) == 2:
        a, b = tail
        want_a = bytearray(22)
        want_a[6], want_a[10], want_a[12] = 1, 201, 135
        want_a[20:22] = struct.pack("<H", cpl)
        want_b = bytearray(22)
        want_b[10], want_b[12] = 201, 135
        d.expect("closing line record 1", bytes(want_a), a, "closing record")
        d.expect("closing line record 2", bytes(want_b), b, "closing record")
    pos = 0
    prev_flags = None
    state = None  # page state of the writer: None, "break" or "start"
    for idx, r in enumerate(parsed[:-2]):
        if len(r) == 22:
            if r[10] != 201 or r[12] != 135 or struct.unpack_from("<H", r, 20)[0] != cpl:
                d.fault("line record %d" % idx, "bytes 10, 12, 20: expected 201, 135, %d; file holds "
                        "%d, %d, %d" % (cpl, r[10], r[12], struct.unpack_from("<H", r, 20)[0]))
        ruled = text[pos:pos + 7] == bytes([0x1F, 0, 7, 0, 1, 1, 1])
        # the line runs to its next line-end code, unless it was cut at the width
        j, end = pos, None
        while j < len(text):
            c = text[j]
            if c == 0xFE and j + 1 < len(text):
                if chr(text[j + 1]) in "ABEH":
                    end = j + 2
                    break
                j += 2
            elif c == 0x1F and j + 4 <= len(text):
                j += max(4, struct.unpack_from("<H", text, j + 2)[0])
            elif c in (0x12, 0x11, 0x1C):
                j += 3
            elif c in (0x1D, 0xFD) or c in LEAD:
                j += 2
            else:
                j += 1
        if end is None:
            end = len(text)
        length = end - pos
        if length & 0xFF != r[0]:
            if r[0] < length:
                length = r[0]  # a line cut at the width
            else:
                d.fault("line record %d" % idx, "byte 0: the line at text offset %d has %d bytes, "
                        "record says %d" % (pos, length, r[0]))
        line = text[pos:pos + length]
        lineend = line[-2:] in (b"\xfeA", b"\xfeH")
        dh = any(line[q] == 0x12 and q + 1 < len(line) and line[q + 1] & 0x20 for q in range(len(line)))
        flags = (1 if ruled else 0, 1 if dh else 0)
        if len(r) == 22 and bool(r[5] & 0x01) != dh:
            d.fault("line record %d" % idx, "byte 5 double-height flag 0x%02X, line double height %s"
                    % (r[5], dh))
        if ruled and (r[2] & 0x05) != 0x05 and len(r) == 22:
            d.fault("line record %d" % idx, "ruled line without flags 0x05 in byte 2 (0x%02X)" % r[2])
        if lineend and not ruled and len(r) >= 3 and not (r[2] & 0x01):
            d.fault("line record %d" % idx, "line ends with 0xFE 'A' but byte 2 is 0x%02X" % r[2])
        if len(r) == 22 and bool(r[5] & 0x10) != ruled:
            d.fault("line record %d" % idx, "byte 5 ruled flag 0x%02X, ruled %s" % (r[5], ruled))
        if idx > 0 and prev_flags == flags and len(r) != 4:
            d.fault("line record %d" % idx, "flags equal the previous line's: expected the 4-byte form")
        if (idx == 0 or prev_flags != flags) and len(r) != 22:
            d.fault("line record %d" % idx, "flags differ from the previous line's: expected 22 bytes")
        if b"\xfeB" in line:
            state = "break"
        if idx > 0 and lpp and idx % lpp == 0:
            state = "start"
        want2 = 0x05 if ruled else (0x01 if lineend else 0)
        if state == "start":
            want2 |= 0x40
            state = None
        elif state == "break":
            want2 |= 0x02
            state = "start"
        if r[2] != want2:
            d.fault("line record %d" % idx, "byte 2: expected 0x%02X, file holds 0x%02X" % (want2, r[2]))
        prev_flags = flags
        pos += length
    if pos != len(text):
        d.fault("line records", "records cover %d text bytes, the text has %d" % (pos, len(text)))
    return count


def check_format_jbw(d, f, text_len, nrec):
    tags = [0x3001, 0x3002, 0x3011, 0x3021, 0x3031, 0x3041, 0x3051, 0x3056, 0x305B, 0x305D, 0x3061,
            0x3062, 0x3069, 0x306A, 0x306B, 0x306C, 0x3071, 0x3073, 0x3079, 0x3081, 0x3091, 0x30A1,
            0x30B1, 0x30B2, 0x30B9, 0x30C1, 0x30C2, 0x3131, 0x3141]
    lens = [10, 8, 12, 12, 10, 8, 14, 32, 664, 22, 22, 70, 22, 22, 22, 22, 16, 16, 246, 130, 74, 70,
            10, 22, 22, 40, 19, 170, 32]
    o, info = 4, {}
    for tag, ln in zip(tags, lens):
        if o + 6 > len(f):
            d.fault("format+%d" % o, "record 0x%04X missing" % tag)
            return info
        t, l = struct.unpack_from("<HI", f, o)
        if (t, l) != (tag, ln):
            d.fault("format+%d" % o, "record head: expected 0x%04X/%d, file holds 0x%04X/%d" % (tag, ln, t, l))
            return info
        if o + ln > len(f):
            d.fault("format+%d" % o, "record 0x%04X cut by the stream end" % tag)
            return info
        data = f[o + 6:o + ln]
        if tag == 0x3001:
            d.expect("format+%d" % (o + 6), text_len, struct.unpack_from("<I", data)[0], "text size")
        elif tag == 0x3002:
            d.expect("format+%d" % (o + 6), (nrec - 1) & 0xFFFF, struct.unpack_from("<H", data)[0],
                     "line records minus 1")
        elif tag == 0x3061:
            info["paper"], info["height"], info["width"] = data[0], *struct.unpack_from("<HH", data, 2)
            d.expect("format+%d" % (o + 12), bytes(8), data[6:14], "margins")
        elif tag == 0x3062:
            info["cpl"], info["lpp"] = struct.unpack_from("<H", data, 0)[0], struct.unpack_from("<H", data, 12)[0]
        elif tag == 0x30C1:
            info["tab"] = data[33]
        o += ln
    d.expect("format", len(f), o, "format stream ends after its last record")
    return info


def check_format_jaw(d, f, text_len, nrec):
    f = f + bytes(max(0, 879 - len(f)))
    d.expect("format+10", text_len, struct.unpack_from("<I", f, 10)[0], "text size")
    d.expect("format+20", (nrec - 1) & 0xFFFF, struct.unpack_from("<H", f, 20)[0], "line records minus 1")
    tags = [(4, 0x3001, 10), (14, 0x3002, 8), (78, 0x3061, 22), (100, 0x3062, 70), (290, 0x3081, 130),
            (618, 0x30C1, 40), (677, 0x3131, 170), (847, 0x3141, 32)]
    for o, tag, ln in tags:
        t, l = struct.unpack_from("<HI", f, o)
        if (t, l) != (tag, ln):
            d.fault("format+%d" % o, "record head: expected 0x%04X/%d, file holds 0x%04X/%d" % (tag, ln, t, l))
    d.expect("format+90", bytes(8), f[90:98], "margins")
    return {"paper": f[84], "height": struct.unpack_from("<H", f, 86)[0],
            "width": struct.unpack_from("<H", f, 88)[0], "cpl": struct.unpack_from("<H", f, 106)[0],
            "lpp": struct.unpack_from("<H", f, 118)[0], "tab": f[657]}


def check_format_jsw(d, f, text_len):
    f = f + bytes(max(0, 1107 - len(f)))
    d.expect("format+2", b"\x39\x04", f[2:4], "fixed bytes")
    d.expect("format+6", text_len, struct.unpack_from("<I", f, 6)[0], "text size")
    d.expect("format+1023", 1, f[1023], "last byte of the first block")
    b2 = f[1024:1107]
    for o, v in ((1, 2), (3, 3), (5, 4), (7, 8), (59, 6), (79, 6)):
        d.expect("format+%d" % (1024 + o), v, b2[o] if o < len(b2) else None, "second block byte")
    return {"paper": f[38], "landscape": f[40], "height": struct.unpack_from("<H", f, 42)[0],
            "width": struct.unpack_from("<H", f, 44)[0], "cpl": struct.unpack_from("<H", f, 60)[0],
            "lpp": struct.unpack_from("<H", f, 62)[0], "tab": f[406]}


def check(path, kind=None):
    data = open(path, "rb").read()
    kind = kind or os.path.splitext(path)[1][1:].upper()
    d = Doc(data, path)
    if kind not in ("JBW", "JAW", "JSW"):
        kind = {3: "JBW", 2: "JAW", 1: "JSW"}.get(struct.unpack_from("<H", data, 0x12)[0]
                                                 if len(data) >= 0x14 else 0, "JBW")
    lay = Layout(kind)
    if len(data) < 2048:
        d.fault(0, "file of %d bytes: shorter than its 2048-byte header" % len(data))
        return d, [], {}
    if not check_header(d, lay):
        return d, [], {}
    if (len(data) - 2048) % lay.block:
        d.fault(len(data), "file size is not header plus whole %d-byte blocks" % lay.block)
    nxt, claimed_sections = load_chains(d, lay)
    ents = directory(d, lay)
    needed = (2, 3, 0) if kind == "JSW" else (2, 3, 15, 14, 0)
    for k in needed:
        if k not in ents:
            d.fault(lay.dir_at, "no directory entry of stream kind %d" % k)
            return d, [], {}
    claimed = {b: "a chain section" for b in claimed_sections}
    streams = {}
    for k in needed:
        first, size, p, at = ents[k]
        if kind == "JSW":
            d.expect(at + 8, {2: 1, 3: 2, 0: 3}[k], first, "first block of stream kind %d" % k)
            d.expect(at + 54, 230, p, "stream parameter (time-stamp sum)")
        if size > len(data):
            d.fault(at, "stream kind %d: size %d is larger than the file" % (k, size))
            size = len(data)
        blocks = follow(d, lay, nxt, first, "stream kind %d" % k, claimed)
        if kind == "JSW":
            mode = {2: 0, 3: 1, 0: 2}[k]
            s = read_stream(d, lay, blocks, size, "stream kind %d" % k, (p, mode))
        else:
            s = read_stream(d, lay, blocks, size, "stream kind %d" % k)
            if len(s) < 4:
                s += bytes(4 - len(s))
            if len(s) >= 4:
                d.expect(block_at(lay, first), size, struct.unpack_from("<I", s)[0],
                         "size word of stream kind %d" % k)
            if k != 0:  # format offsets count the size word
                s = s[4:]
        if len(s) < size - (0 if kind == "JSW" or k == 0 else 4):
            d.fault("stream kind %d" % k, "stream of %d bytes cut by the file end" % size)
            s += bytes(size - (0 if kind == "JSW" or k == 0 else 4) - len(s))  # read on, noted
        streams[k] = s
    for b, v in nxt.items():
        if v != 0 and b not in claimed and block_at(lay, b) < len(data) + lay.block:
            d.fault("chain entry of block %d" % b, "block is in use (0x%X) but no stream reaches it" % v)
    d.expect(ents[0][3] + (16 if kind == "JBW" else 12), lay.fmt_size, ents[0][1], "format stream size")
    text = streams[2]
    if kind == "JSW":
        check_runs(d, lay, streams[3], None, len(text))
        info = check_format_jsw(d, streams[0], len(text))
    else:
        check_runs(d, lay, streams[3], streams[15], len(text))
        info = {}
        f = streams[0]
        cpl_guess = None
        if kind == "JBW":
            info = check_format_jbw(d, f, len(text), struct.unpack_from("<H", streams[14])[0]
                                    if len(streams[14]) >= 2 else 0)
        else:
            info = check_format_jaw(d, f, len(text), struct.unpack_from("<H", streams[14])[0]
                                    if len(streams[14]) >= 2 else 0)
        check_line_records(d, streams[14], text, info.get("cpl", 0), info.get("lpp", 0))
    title = data[0x40:0x7C].split(b"\0")[0]
    info["title"] = title.decode("cp932", "replace")
    dec = Text(kind, info.get("tab", 8))
    dec.decode(text, d)
    return d, dec.utf8_lines(), info


def main_file(path, quiet):
    d, lines, info = check(path)
    if not quiet:
        for ln in lines:
            print(ln)
    for f in d.faults:
        print(f, file=sys.stderr)
    return 1 if d.faults else 0


# Documents exported in peer mode: (name, doc options, lines).
RULED = "{K:a1}{K:a2}{K:a3}{K:a4}"
DOCS = [
    ("SMALL", 'title="小さい文書" cpl=40 lpp=30', ["日本語の文書です", "ABC abc 123", "ｶﾀｶﾅ と 漢字",
                                              "", "改ページの前{PB}", "次のページ", RULED, "最後の行"]),
    ("EMPTY", "cpl=40 lpp=30", []),
    ("PAPER", 'title="B5" paper=B5 orient=landscape cpl=30 lpp=20',
     ["倍{D:47}角と{D:48}横倍", "普通の行", "{D:A9}縦倍の行"]),
]
# paper code, width and height (1/40 mm) of the papers above
PAPERS = {"SMALL": (0, 8400, 11880), "EMPTY": (0, 8400, 11880), "LONG": (0, 8400, 11880),
          "PAPER": (0x11, 10280, 7280)}


def long_doc(name, lines):
    digits = "０１２３４５６７８９"
    body = ["".join(digits[int(c)] for c in "%05d" % i) + "行目の文書、全角文字だけで四十文字を埋めるための長い行です。以上" for i in range(lines)]
    return (name, "cpl=40 lpp=40", body)


def normalise(s):
    # ruled-line pieces, NEC codes and the blanks that pad them are compared without
    s = re.sub(r"\{[A-Z]+(:[0-9A-Fa-f]+)?\}", "", s)
    s = s.replace("\u253c", "").replace("\ufffd", "")
    return s.rstrip(" \u3000")


def peer(doctool, outdir):
    os.makedirs(outdir, exist_ok=True)
    docs = DOCS + [long_doc("LONG", 3000)]
    bad = 0
    for name, opts, body in docs:
        desc = ["library media=ICHI", "doc %s %s" % (name, opts)]
        desc += ['line "%s"' % t for t in body]
        lib = os.path.join(outdir, "%s.sysdoc" % name)
        with open(lib + ".txt", "w", encoding="utf-8") as f:
            f.write("\n".join(desc) + "\n")
        r = subprocess.run([sys.executable, MKSYSDOC, lib + ".txt", lib], capture_output=True, text=True)
        if r.returncode:
            print("mksysdoc failed for %s: %s" % (name, r.stderr))
            return 1
        for kind in ("JBW", "JAW", "JSW"):
            out = os.path.join(outdir, "%s.%s" % (name, kind))
            if os.path.exists(out):
                os.remove(out)
            r = subprocess.run([doctool, "export", lib, name, out, kind.lower()], capture_output=True, text=True)
            if r.returncode:
                print("%s %s: export failed: %s %s" % (name, kind, r.stdout, r.stderr))
                bad += 1
                continue
            d, lines, info = check(out, kind)
            cpl = int(opts.split("cpl=")[1].split()[0]) * 2
            lpp = int(opts.split("lpp=")[1].split()[0]) * 2
            title = opts.split('title="')[1].split('"')[0] if 'title="' in opts else ""
            held = (info.get("paper"), info.get("width"), info.get("height"))
            if kind == "JSW":  # paper code and landscape are separate bytes there
                held = (held[0] | (0x10 if info.get("landscape") else 0),) + held[1:]
            for what, want, got in (("characters per line", cpl, info.get("cpl")),
                                    ("lines per page", lpp, info.get("lpp")),
                                    ("title", title, info.get("title", "").rstrip(" \u3000")),
                                    ("paper (code, width, height)", PAPERS[name], held)):
                if want != got:
                    d.fault("format", "%s: the document has %r, the file holds %r" % (what, want, got))
            for f in d.faults:
                print("%s %s %s" % (name, kind, f))
            bad += bool(d.faults)
            # empty lines are kept, line for line (a ruled line after a line cut at the
            # width would get one more in front of it: none of these documents has one)
            got = [normalise(x) for x in lines]
            want = [normalise(x) for x in body]
            if got != want:
                bad += 1
                for i in range(max(len(got), len(want))):
                    g = got[i] if i < len(got) else None
                    w = want[i] if i < len(want) else None
                    if g != w:
                        print("%s %s line %d: document %r, file %r" % (name, kind, i + 1, w, g))
                        break
                print("%s %s: %d lines in the file, %d in the document" % (name, kind, len(got), len(want)))
            size = os.path.getsize(out)
            print("%s %s: %d bytes, %d lines, %s" % (name, kind, size, len(lines), "ok" if not d.faults and got == want else "FAILED"))
    bad += self_test(outdir)
    return 1 if bad else 0


def self_test(outdir):
    """Spoilt copies of good exports must be refused, without the checker failing itself."""
    def put(data, at, raw):
        data[at:at + len(raw)] = raw

    cases = [
        ("JBW", "chain loop", lambda b: put(b, 0x100 + 32, struct.pack("<I", 1))),
        ("JBW", "text size word", lambda b: put(b, 2048, struct.pack("<I", 999))),
        ("JBW", "directory size", lambda b: put(b, 0x600 + 16, struct.pack("<I", 5000))),
        ("JBW", "missing stream", lambda b: put(b, 0x600 + 64 * 3, b"\xff")),
        ("JBW", "line record count", lambda b: put(b, 2048 + 512 * 3 + 4, b"\x01\x00")),
        ("JAW", "chains cross", lambda b: put(b, 0x100 + 16, b"\x02\x00")),
        ("JAW", "format text size", lambda b: put(b, 2048 + 512 * 4 + 10, b"\x01")),
        ("JAW", "run length", lambda b: put(b, 2048 + 512 * 2 + 4, b"\x7f")),
        ("JSW", "stream parameter", lambda b: put(b, 0x400 + 64 + 59, b"\x15")),
        ("JSW", "scrambled text", lambda b: put(b, 2048, bytes([b[2048] ^ 0x40]))),
        ("JSW", "cut file", lambda b: b.__delitem__(slice(2048 + 1024, None))),
        ("JBW", "short format stream", lambda b: put(b, 0x600 + 64 * 4 + 16, struct.pack("<I", 12))),
        ("JAW", "short format stream", lambda b: put(b, 0x600 + 64 * 4 + 12, struct.pack("<I", 12))),
        ("JSW", "short format stream", lambda b: put(b, 0x400 + 64 * 2 + 12, struct.pack("<I", 12))),
        ("JSW", "short header", lambda b: b.__delitem__(slice(1000, None))),
    ]
    bad = 0
    for kind, what, spoil in cases:
        data = bytearray(open(os.path.join(outdir, "SMALL." + kind), "rb").read())
        spoil(data)
        path = os.path.join(outdir, "spoilt." + kind)
        with open(path, "wb") as f:
            f.write(data)
        try:
            d, lines, _ = check(path, kind)
            refused = bool(d.faults) or [normalise(x) for x in lines if normalise(x)] != \
                [normalise(x) for x in DOCS[0][2] if normalise(x)]
        except Exception as e:  # the checker itself must not break on bad input
            print("%s %s: checker failed: %r" % (kind, what, e))
            bad += 1
            continue
        if not refused:
            print("%s %s: spoilt file passed" % (kind, what))
            bad += 1
    print("spoilt files: %d of %d refused" % (len(cases) - bad, len(cases)))
    return bad


def main():
    a = sys.argv[1:]
    if len(a) == 3 and a[0] == "--peer":
        return peer(a[1], a[2])
    if a and not a[0].startswith("--"):
        return main_file(a[0], "--quiet" in a)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
