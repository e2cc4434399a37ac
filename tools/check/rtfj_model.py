#!/usr/bin/python3
"""An outside reader of RTF-J, written from the format description alone: a tokenizer, a
renderer of lines and ruled rows in half-width columns, and a reader of the code-substitution
table files. It checks what docbridge's down-conversion writes and what its tables answer.

usage: rtfj_model.py --conv DOCBRIDGE_RTFJ --codetbl DOCBRIDGE_CODETBL --data DIR --out DIR

DIR/rtfj/*.rtj are newer-form documents; each is converted with the options the consumer of
the older form asks for (all words 0) and copied with words 10 and 14 set, and the outputs are
checked. DIR/tables/*.TBL are table files; the model's answer for every code is compared with
docbridge's. Both documents of each pair are also written as HTML, and turned into PNG by
LibreOffice when it is there, for people to look at.
"""
import argparse
import html
import os
import shutil
import subprocess
import sys
import unicodedata

# ---- keywords: (text, ends with blank or line feed); token code = index + 1
KEYWORDS = """rtf jis info title dcm orgntr paperw paperh ldscp mgl mgr mgt mgb mjs gys tate sctd
pd: pln par: page: lpc knt mck ul uld ulb ulca ulcb ulwv strk msh b i ol rvs yk tt dn up kei ks: kc ke
{ } " tb: dfpt dfftz dffth keig kt ky sp: pgno ktn btn rti sdw rb clr ptz pth fnt ltp: led: pgd:
yhkl yhkr lpcnm lh dangumis dangumie: kf kkm hds: hde: fts: fte: lnok pgdok ktkn ltpk: lprb: lmd:
kntp ldindex keip nks: nke: center cnt rit frmindexm frmindexl fukuro fukuroyoko fukurohan dankan
kaidan: danh ulclr mshclr strkclr kclr hpls hple hpds hpde ykos ykoe dankei wfont wfontcnt ver
upl""".split()
assert len(KEYWORDS) == 117
CODE = {}
ENDED = set()
for i, k in enumerate(KEYWORDS, 1):
    name = k.rstrip(":")
    if k.endswith(":"):
        ENDED.add(i)
    if name not in "{}\"":
        CODE["\\" + name] = i
C = {k[1:]: v for k, v in CODE.items()}
OPEN, CLOSE = 45, 46

LINE_HEAD = {C["lpc"], C["ltp"], C["yhkl"], C["lpcnm"], C["ltpk"], C["lprb"], C["cnt"], C["rit"]}
ATTR = {C[k] for k in "ul uld ulb ulca ulcb ulwv strk msh b i ol rvs yk tt dn up ktn btn rti sdw "
        "rb clr ptz pth fnt kkm ulclr mshclr strkclr upl".split()}


class FormatError(Exception):
    pass


class Tok:
    __slots__ = ("code", "param", "value", "kind")

    def __init__(self, code, param=0, value=0, kind=0):
        self.code, self.param, self.value, self.kind = code, param, value, kind

    def key(self):
        if self.code == 0:
            return ("c", self.value, self.kind)
        return ("k", self.code, 0 if self.code in ENDED or self.code in (OPEN, CLOSE) else self.param)

    def __repr__(self):
        return repr(self.key())


def is_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def hexish(bs):
    v = 0
    for b in bs:
        c = chr(b)
        v = v * 16 + (ord(c.upper()) - ord("A") + 10 if c.upper() in "ABCDEF" else b - ord("0"))
    return v & 0xFFFF


def tokenize(data):
    """The token stream after the three-byte prefix; unknown words are dropped."""
    out, i, n = [], 3, len(data)
    while i < n:
        b = data[i]
        i += 1
        if b in (0x0D, 0x0A, 0x01):
            continue
        if b in (0x7B, 0x7D):
            out.append(Tok(OPEN if b == 0x7B else CLOSE))
            continue
        if is_lead(b):
            if i >= n:
                raise FormatError("end inside a pair")
            out.append(Tok(0, value=b << 8 | data[i]))
            i += 1
            continue
        if b != 0x5C:
            out.append(Tok(0, value=b))
            continue
        if i >= n:
            raise FormatError("end after a backslash")
        x = data[i]
        i += 1
        if x in (0x22, 0x27):
            if i + 4 > n:
                raise FormatError("end inside an escape")
            v = hexish(data[i:i + 4]) or 0x222E
            i += 4
            out.append(Tok(0, value=v, kind=1 if x == 0x22 else 2))
            continue
        if x in (0x5C, 0x7B, 0x7D):
            out.append(Tok(0, value=x))
            continue
        word = "\\" + chr(x)
        while i < n and 0x61 <= data[i] <= 0x7A:
            word += chr(data[i])
            i += 1
            if len(word) > 21:
                raise FormatError("word too long")
        if i >= n:
            raise FormatError("end after a word")
        param = 0
        if data[i] == 0x2D or 0x30 <= data[i] <= 0x39:
            text = ""
            while i < n and (data[i] == 0x2D and not text or 0x30 <= data[i] <= 0x39 or 0x61 <= data[i] <= 0x7A):
                text += chr(data[i])
                i += 1
                if len(text) > 51:
                    raise FormatError("parameter too long")
            if i >= n:
                raise FormatError("end after a parameter")
            if data[i] == 0x20:
                i += 1
            num = ""
            for ch in text.lstrip("-"):
                if not ch.isdigit():
                    break
                num += ch
            param = min(int(num or "0"), 2147483647) * (-1 if text.startswith("-") else 1)
        elif data[i] in (0x20, 0x0A):
            i += 1
        if word in CODE:
            out.append(Tok(CODE[word], param))
    return out


# ---- characters

def windows_reverse():
    """UTF-16 to code page 932 as Windows gives it without best fit."""
    best = {}
    for b in range(0x80, 0x100):
        try:
            best.setdefault(ord(bytes([b]).decode("cp932")), b)
        except UnicodeDecodeError:
            pass
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for t in range(0x40, 0x100):
            try:
                ch = bytes([lead, t]).decode("cp932")
            except UnicodeDecodeError:
                continue
            code = lead << 8 | t
            rank = (lead in (0xED, 0xEE), code)
            u = ord(ch)
            if u not in best or rank < ((best[u] >> 8) in (0xED, 0xEE), best[u]):
                best[u] = code
    return best


REVERSE = windows_reverse()


def sjis_to_jis(s):
    hi, lo = s >> 8, s & 0xFF
    if not is_lead(hi) or not (0x40 <= lo <= 0x7E or 0x80 <= lo <= 0xFC):
        return 0
    row = (hi - (0x81 if hi <= 0x9F else 0xC1)) * 2 + 0x21
    if lo >= 0x9F:
        row, cell = row + 1, lo - 0x7E
    else:
        cell = lo - (0x1F if lo < 0x7F else 0x20)
    j = row << 8 | cell
    return j if 0x2120 < j < 0x7E7F and 0x21 <= cell <= 0x7E else 0


def check_jis_arithmetic():
    """The transform against Python's shift_jis and euc_jp codecs where both know a code."""
    bad = 0
    for hi in list(range(0x81, 0xA0)) + list(range(0xE0, 0xF0)):
        for lo in range(0x40, 0xFD):
            try:
                ch = bytes([hi, lo]).decode("shift_jis")
                e = ch.encode("euc_jp")
            except (UnicodeDecodeError, UnicodeEncodeError):
                continue
            if len(e) == 2 and sjis_to_jis(hi << 8 | lo) != ((e[0] << 8 | e[1]) - 0x8080):
                bad += 1
    return bad


def search_area(c):
    return c < 0x2121 or 0x222F <= c <= 0x227E or 0x2474 <= c <= 0x247E or 0x2821 <= c <= 0x2F7E or c > 0x7420


def unicode_rule(u):
    s = REVERSE.get(u, 0x3F) if u >= 0x80 else u
    if s < 0x100:
        return s, 0
    j = sjis_to_jis(s)
    if j == 0:
        return s, 1
    if search_area(j):
        return j, 1
    return s, 0


def jis_char(j):
    try:
        return bytes([(j >> 8) | 0x80, (j & 0xFF) | 0x80]).decode("euc_jp")
    except UnicodeDecodeError:
        return None


def char_text(value, kind):
    """A character as text, for comparing: Shift-JIS or JIS decoded where possible."""
    if kind == 2:
        value, kind = unicode_rule(value)
    if kind == 1:
        if value >= 0x8000:  # a Shift-JIS value in a JIS escape
            try:
                return bytes([value >> 8, value & 0xFF]).decode("cp932")
            except UnicodeDecodeError:
                return "<%04x>" % value
        ch = None
        # NEC row 13 and the other substitution rows: through Shift-JIS
        for hi in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
            pass
        ch = jis_char(value)
        if ch is None:
            s = jis_to_sjis(value)
            try:
                ch = bytes([s >> 8, s & 0xFF]).decode("cp932")
            except UnicodeDecodeError:
                ch = "<%04x>" % value
        return ch
    if value < 0x100:
        try:
            return bytes([value]).decode("cp932")
        except UnicodeDecodeError:
            return "<%02x>" % value
    try:
        return bytes([value >> 8, value & 0xFF]).decode("cp932")
    except UnicodeDecodeError:
        return "<%04x>" % value


def jis_to_sjis(j):
    hi, lo = j >> 8, j & 0xFF
    s1 = (hi + 1) // 2 + (0x70 if hi <= 0x5E else 0xB0)
    s2 = lo + (0x1F if hi % 2 else 0x7D)
    if hi % 2 and s2 >= 0x7F:
        s2 += 1
    return s1 << 8 | s2


def narrow(ch):
    """Full-width forms and their half-width originals compare equal; blanks are dropped."""
    if ch in (" ", "\u3000"):
        return ""
    special = {"\u201d": '"', "\u2019": "'", "\uffe5": "\\", "\uffe3": "~", "\u309b": "\uff9e",
               "\u309c": "\uff9f"}
    if ch in special:
        return special[ch]
    n = unicodedata.normalize("NFKC", ch)
    return n if len(n) == 1 else ch


def normalise_katakana(ch):
    # Half-width katakana become their full-width forms in rows; compare by NFKC.
    return unicodedata.normalize("NFKC", ch)


# ---- widths and lines

def width_of(size, yk, single):
    base = 2 if 80 <= size <= 149 else size // 50
    w = base * (yk or 100) // 100
    if single:
        w //= 2
    return max(w, 1)


class Page:
    def __init__(self):
        self.paperw = self.mgl = self.mgr = 0
        self.first_mjs = self.mjs = 0
        self.dfpt = 100

    def track(self, t):
        if t.code == C["paperw"]:
            self.paperw = t.param
        elif t.code == C["mgl"]:
            self.mgl = t.param
        elif t.code == C["mgr"]:
            self.mgr = t.param
        elif t.code == C["mjs"]:
            self.mjs = t.param
            self.first_mjs = self.first_mjs or t.param
        elif t.code == C["dfpt"]:
            self.dfpt = t.param

    def column(self):
        if self.first_mjs <= 0:
            return 0
        return (self.paperw - self.mgl - self.mgr) // (2 * self.first_mjs)


class Line:
    def __init__(self):
        self.heads = []        # line-head tokens before the text
        self.cells = None      # a ruled row: the cell group as read
        self.text = []         # (column, width, char text, token)
        self.separators = []   # columns of "\ks"
        self.width = 0
        self.end = None
        self.in_block = False
        self.leading_blanks = 0


def read_cells(toks, i):
    """A cell group from just after "\\kei": cells of (kind, columns, segments); index after "}"."""
    cells, tmpl, prev, last_code = [], None, 0, [0]
    while i < len(toks) and toks[i].code != CLOSE:
        t = toks[i]
        if t.code in (C["kc"], C["kt"], C["ky"]):
            tmpl = tmpl or {}
            seg = {14: [14], 17: [14, 47], 25: [25], 28: [25, 58], 36: [36], 39: [36, 69], 45: [45],
                   46: [45, 56], 47: [47], 56: [56], 58: [58], 69: [69]}.get(t.param // 100, [])
            for s in seg:
                tmpl[s] = [t.param % 100, 0]
            last_code[0] = t.param
        elif t.code == C["kclr"]:
            tmpl = tmpl or {}
            p = last_code[0] // 100
            seg = {14: [14], 17: [14, 47], 25: [25], 28: [25, 58], 36: [36], 39: [36, 69], 45: [45],
                   46: [45, 56], 47: [47], 56: [56], 58: [58], 69: [69]}.get(p, [])
            group = {14: "A", 25: "A", 36: "A", 47: "B", 58: "B", 69: "B", 45: "C", 56: "D"}
            for s in seg:
                for k in list(tmpl):
                    if group[k] == group[s]:
                        tmpl[k][1] = t.param
                tmpl.setdefault(s, [0, t.param])
        elif t.code in (C["ke"], C["kf"]):
            n = t.param if t.code == C["ke"] else t.param // 1000 + t.param % 1000
            if t.code == C["ke"] and prev in (C["kc"], C["kt"], C["ky"], C["kclr"]):
                for _ in range(n):
                    cells.append(("pattern", 1, dict((k, tuple(v)) for k, v in (tmpl or {}).items())))
            elif cells and cells[-1][0] == "span":
                kind, cols, info = cells[-1]
                cells[-1] = ("span", cols + n, info)
            else:
                text_cols = t.param // 1000 if t.code == C["kf"] else n
                cells.append(("span", n, text_cols))
            tmpl = None
        prev = t.code
        i += 1
    return cells, i + 1


def pattern_runs(cells):
    """(start column, columns) of each run of pattern cells."""
    runs, col, prev = [], 0, False
    for kind, cols, info in cells:
        if kind == "pattern":
            if prev:
                runs[-1] = (runs[-1][0], runs[-1][1] + cols)
            else:
                runs.append((col, cols))
        prev = kind == "pattern"
        col += cols
    return runs


def render(toks):
    """Lines in half-width columns: characters with their columns, separators, heads."""
    page, lines, line = Page(), [], Line()
    size_stack, block = [], False
    knt = []
    i = 0
    at_head = True
    while i < len(toks):
        t = toks[i]
        page.track(t)
        if t.code == C["nks"]:
            block = True
        elif t.code == C["nke"]:
            block = False
        elif t.code in (C["kei"], C["keig"]):
            if line.text or line.heads:
                lines.append(line)  # text before the row, such as the header's
                line = Line()
            line.cells, i = read_cells(toks, i + 1)
            line.runs = pattern_runs(line.cells)
            line.in_block = True
            at_head = False
            continue
        elif t.code in (C["par"], C["page"], C["lmd"], C["led"]):
            line.end = t.code
            line.width_mjs = page.mjs
            lines.append(line)
            line, at_head = Line(), True
            size_stack = []
        elif t.code in LINE_HEAD and at_head and not line.text:
            line.heads.append(t)
        elif t.code == OPEN:
            size_stack.append({})
        elif t.code == CLOSE:
            if size_stack:
                top = size_stack.pop()
                if "knt" in top:
                    start_col, cols = top["knt"]
                    line.width = max(line.width, start_col + cols)
        elif t.code in (C["ptz"], C["pth"], C["yk"], C["dn"], C["up"]) and size_stack:
            size_stack[-1][{C["ptz"]: "size", C["pth"]: "size", C["yk"]: "yk", C["dn"]: "small",
                            C["up"]: "small"}[t.code]] = t.param
        elif t.code in (C["knt"], C["kntp"]) and size_stack:
            cols = t.param // page.column() if t.code == C["knt"] and page.column() > 0 else t.param % 1000
            size_stack[-1]["knt"] = (line.width, cols)
        elif t.code == C["ks"]:
            line.separators.append(line.width)
            runs = getattr(line, "runs", [])
            k = len(line.separators) - 1
            if k < len(runs):
                line.width += runs[k][1]  # the separator stands for the ruled columns
            at_head = False
        elif t.code in (0, C["tb"], C["sp"]):
            attrs = {}
            for s in size_stack:
                attrs.update(s)
            if t.code == 0:
                single = t.value < 0x100 and t.kind == 0
                ch = char_text(t.value, t.kind)
            else:
                single, ch = True, " " if t.code == C["sp"] else "\t"
            w = width_of(attrs.get("size") or page.dfpt, attrs.get("yk", 0), single)
            if "small" in attrs:
                w = 1
            in_knt = any("knt" in s for s in size_stack)
            if t.code == 0 and t.value == 0x20 and not line.separators and \
                    all(x[3].code == 0 and x[3].value == 0x20 for x in line.text):
                line.leading_blanks += 1
            line.text.append((line.width, 0 if in_knt else w, ch, t))
            if not in_knt:
                line.width += w
            at_head = False
        i += 1
    if line.text or line.heads:
        lines.append(line)
    return lines, page


def measure_input(toks, start, page):
    """The width of a line from a token index, as the aligned line is measured."""
    count, groups, attrs = 0, [], []
    width_limit = 2 * page.mjs
    for t in toks[start:]:
        if count >= width_limit:
            return count
        if t.code in (C["par"], C["page"]):
            return count + 1
        if t.code in (C["lmd"], C["led"], C["yhkr"]):
            return width_limit
        if t.code == OPEN:
            groups.append("plain")
        elif t.code == CLOSE:
            if not groups:
                return width_limit
            groups.pop()
        elif t.code in (C["ptz"], C["pth"], C["yk"]) and groups:
            groups[-1] = groups[-1] if isinstance(groups[-1], dict) else {}
            groups[-1][C["yk"] == t.code and "yk" or "size"] = t.param
        elif t.code in (0, C["tb"], C["sp"]):
            size, yk = page.dfpt, 0
            for g in groups:
                if isinstance(g, dict):
                    size = g.get("size", size)
                    yk = g.get("yk", yk)
            single = t.code != 0 or t.value < 0x100
            count += width_of(size, yk, single)
    return width_limit


# ---- checks

class Checker:
    def __init__(self, name):
        self.name, self.faults = name, []

    def fault(self, what):
        self.faults.append("%s: %s" % (self.name, what))


def check_converted(name, src, out, chk):
    tin, tout = tokenize(src), tokenize(out)
    codes = {t.code for t in tout}
    for kw in ("nks", "nke", "cnt", "rit"):
        if C[kw] in codes:
            chk.fault("\\%s left in the older form" % kw)
    if any(t.code == 0 and t.kind == 2 for t in tout):
        chk.fault("a Unicode escape left")
    lin, pin = render(tin)
    lout, pout = render(tout)
    if len(lin) != len(lout):
        chk.fault("%d lines in, %d out" % (len(lin), len(lout)))
    for n, (a, b) in enumerate(zip(lin, lout)):
        ta = "".join(narrow(normalise_katakana(x[2])) for x in a.text if x[2] not in ("\t",))
        tb = "".join(narrow(normalise_katakana(x[2])) for x in b.text if x[2] not in ("\t",))
        if ta != tb:
            chk.fault("line %d: characters %r became %r" % (n, ta, tb))
    check_alignment(tin, lin, lout, chk)
    check_blocks(lin, lout, chk)
    return lin, lout


def check_alignment(tin, lin, lout, chk):
    """Aligned lines outside ruled rows start with the blanks the alignment asks for."""
    page = Page()
    line_no, head = 0, []
    i = 0
    while i < len(tin):
        t = tin[i]
        page.track(t)
        if t.code in (C["kei"], C["keig"]):
            _, i = read_cells(tin, i + 1)
            head = None
            continue
        if t.code in (C["par"], C["page"], C["lmd"], C["led"]):
            line_no += 1
            head = []
        elif head is not None and t.code in LINE_HEAD:
            head.append(t)
            if not (i + 1 < len(tin) and tin[i + 1].code in LINE_HEAD):
                align = [h.code for h in head if h.code in (C["cnt"], C["rit"])]
                indent = ([h.param // 1000 for h in head if h.code == C["yhkl"]] or [0])[-1]
                if align and page.mjs > 0 and line_no < len(lout):
                    w = 2 * page.mjs
                    m = measure_input(tin, i + 1, page)
                    pad = (w - m) // 2 if align[-1] == C["cnt"] else w - m
                    want = max(pad - indent, 0)
                    got = lout[line_no].leading_blanks
                    if got != want:
                        chk.fault("line %d: %d leading blanks, want %d" % (line_no, got, want))
        elif t.code != 0 or t.value != 0x20:
            if t.code not in (OPEN, CLOSE) and head is not None and t.code not in LINE_HEAD:
                head = None if t.code not in (C["nks"], C["nke"], C["pd"]) else head
        i += 1


def check_blocks(lin, lout, chk):
    rows_in = [l for l in lin if l.cells is not None]
    rows_out = [l for l in lout if l.cells is not None]
    for n, (a, b) in enumerate(zip(rows_in, rows_out)):
        # Separators at the columns where the row's pattern runs start.
        col, starts, prev_pattern = 0, [], False
        spans = []
        for kind, cols, info in b.cells:
            if kind == "pattern" and not prev_pattern:
                starts.append(col)
            if kind == "span":
                spans.append((col, cols))
            prev_pattern = kind == "pattern"
            col += cols
        if b.separators != starts:
            chk.fault("row %d: separators at %s, pattern columns at %s" % (n, b.separators, starts))
        # Every cell's text within its span.
        for c0, cols in spans:
            used = sum(w for (c, w, ch, t) in b.text if c0 <= c < c0 + cols)
            over = [ch for (c, w, ch, t) in b.text if c >= c0 + cols and not any(s0 <= c < s0 + sc for s0, sc in spans)]
            if used > cols:
                chk.fault("row %d: text of %d columns in a span of %d" % (n, used, cols))
        # Every ruled segment of an input cell in its output cell.
        outs = [info for kind, cols, info in b.cells if kind == "pattern"]
        j = 0
        for kind, cols, info in a.cells:
            if kind != "pattern":
                continue
            while j < len(outs) and not all(outs[j].get(s, (None,))[0] == v[0] for s, v in info.items() if v[0]):
                j += 1
            if j == len(outs):
                chk.fault("row %d: segments %s lost" % (n, sorted(info)))
                break
            j += 1
    # Rows of one block line up: the columns of their vertical lines agree where they did.
    def verticals(line):
        col, out = 0, []
        for kind, cols, info in line.cells:
            if kind == "pattern" and any(s in info for s in (14, 47, 25, 58, 36, 69)):
                out.append(col)
            col += cols
        return out
    groups = {}
    for a, b in zip(rows_in, rows_out):
        groups.setdefault(tuple(verticals(a)), []).append(tuple(verticals(b)))
    for key, outs in groups.items():
        if len(set(outs)) > 1:
            chk.fault("rows with the same lines in do not line up out: %s" % sorted(set(outs)))


CANONICAL_NOTE = """Copied with words 10 and 14 set, the token streams are equal except for: the
canonical keyword form, re-encoded Unicode escapes, lower-case JIS escapes, line breaks and
dropped unknown words (which the tokenizer already leaves out)."""


def check_copied(src, out, chk):
    tin = tokenize(src)
    want = []
    for t in tin:
        if t.code == 0 and t.kind == 2:
            v, k = unicode_rule(t.value)
            want.append(Tok(0, value=v, kind=k).key())
        else:
            want.append(t.key())
    got = [t.key() for t in tokenize(out)]
    if want != got:
        for n, (a, b) in enumerate(zip(want, got)):
            if a != b:
                chk.fault("token %d: %s became %s" % (n, a, b))
                break
        else:
            chk.fault("%d tokens became %d" % (len(want), len(got)))


# ---- people's view

def to_html(lines, title):
    rows = []
    for l in lines:
        cells = ""
        if l.cells is not None:
            marks = []
            col = 0
            for kind, cols, info in l.cells:
                marks.append(("|" if kind == "pattern" else " ") * cols)
            cells = "<span style='color:#888'>" + html.escape("".join(marks)) + "</span><br>"
        text = [" "] * max(l.width + 1, 1)
        for c, w, ch, t in l.text:
            if c < len(text):
                text[c] = ch
                for k in range(1, w):  # a wide character takes its columns
                    if c + k < len(text):
                        text[c + k] = ""
        for s in l.separators:
            if s < len(text):
                text[s] = "|" if text[s] == " " else text[s]
        rows.append(cells + html.escape("".join(text)))
    return ("<html><head><meta charset='utf-8'><title>%s</title></head><body><pre style="
            "'font-family:IPAGothic,monospace'>%s</pre></body></html>" % (html.escape(title), "<br>".join(rows)))


def write_views(outdir, name, lin, lout):
    paths = []
    for suffix, lines in (("in", lin), ("out", lout)):
        p = os.path.join(outdir, "%s.%s.html" % (name, suffix))
        with open(p, "w", encoding="utf-8") as f:
            f.write(to_html(lines, "%s (%s)" % (name, suffix)))
        paths.append(p)
    if shutil.which("soffice") and shutil.which("pdftoppm"):
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + os.path.join(outdir, "lo"),
                        "--infilter=HTML (StarWriter)", "--convert-to", "pdf", "--outdir", outdir] + paths,
                       capture_output=True, timeout=300)
        for p in paths:
            pdf = p[:-len(".html")] + ".pdf"
            if os.path.exists(pdf):
                subprocess.run(["pdftoppm", "-png", "-r", "60", "-singlefile", pdf, pdf[:-len(".pdf")]],
                               capture_output=True, timeout=120)


# ---- code tables

def hex4(s):
    if len(s) < 4 or any(c not in "0123456789abcdefABCDEF" for c in s[:4]):
        return None
    return int(s[:4], 16)


def to_jis(notation, v):
    if notation == "SJIS":
        j = sjis_to_jis(v)
        return j if 0x2121 <= j <= 0x7E7E else v
    if notation == "KUTE":
        digits = "%04x" % v
        if not digits.isdigit():
            return v
        ku, ten = int(digits[:2]), int(digits[2:])
        return (ku + 0x20) << 8 | (ten + 0x20) if 1 <= ku <= 94 and 1 <= ten <= 94 else v
    return v


def load_table(path, tag):
    """(result, {source: destination}) of a table file."""
    try:
        raw = open(path, "rb").read()
    except OSError:
        return -3, {}
    lines = [l.rstrip(b"\r") for l in raw.split(b"\n")]
    lines = [l.decode("latin-1") for l in lines if l and not l.startswith(b";")]
    if len(lines) < 2 or tag not in lines[0]:
        return -2, {}
    col = lines[0].index(tag)
    notes = {"JIS_", "SJIS", "KUTE", "ORG_"}
    src_n, dst_n = lines[1][:4], lines[1][col:col + 4]
    if src_n not in notes or dst_n not in notes:
        return -2, {}
    entries, data = {}, False
    for l in lines[2:]:
        a, b = hex4(l), hex4(l[col:])
        if a is None or b is None:
            return -2, {}
        data = True
        a, b = to_jis(src_n, a), to_jis(dst_n, b)
        if b == 0x222E:
            continue
        if a in entries or len(entries) == 4000:
            return -2, {}
        entries[a] = b
    if not data:
        return -2, {}
    return 0, entries


def check_tables(tool, tables, outdir, chk):
    for name in sorted(os.listdir(tables)):
        path = os.path.join(tables, name)
        for tag in ("JEF_", "IBM_"):
            result, entries = load_table(path, tag)
            dump = os.path.join(outdir, name + "." + tag + ".bin")
            got = subprocess.run([tool, path, tag, dump], capture_output=True, text=True, check=True)
            if int(got.stdout.strip()) != result:
                chk.fault("%s %s: load gives %s, model %d" % (name, tag, got.stdout.strip(), result))
                continue
            data = open(dump, "rb").read()
            for c in range(0x10000):
                ours = data[2 * c] | data[2 * c + 1] << 8
                if ours != entries.get(c, 0):
                    chk.fault("%s %s: code %04x gives %04x, model %04x" % (name, tag, c, ours, entries.get(c, 0)))
                    break


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--conv", required=True)
    ap.add_argument("--codetbl", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    shutil.rmtree(a.out, ignore_errors=True)
    os.makedirs(a.out)
    chk = Checker("model")
    if check_jis_arithmetic():
        chk.fault("the JIS arithmetic disagrees with the codecs")
    docs = sorted(f for f in os.listdir(os.path.join(a.data, "rtfj")) if f.endswith(".rtj"))
    for name in docs:
        src_path = os.path.join(a.data, "rtfj", name)
        src = open(src_path, "rb").read()
        c = Checker(name)
        conv = os.path.join(a.out, name + ".older")
        r = subprocess.run([a.conv, src_path, conv], capture_output=True, text=True, check=True).stdout.strip()
        if r != "0":
            c.fault("conversion gave %s" % r)
        out = open(conv, "rb").read()
        if out[:3] != src[:3]:
            c.fault("prefix not copied")
        lin, lout = check_converted(name, src, out, c)
        write_views(a.out, name, lin, lout)
        copy = os.path.join(a.out, name + ".copy")
        r = subprocess.run([a.conv, src_path, copy, "10=1", "14=1"], capture_output=True, text=True,
                           check=True).stdout.strip()
        if r != "0":
            c.fault("copy gave %s" % r)
        check_copied(src, open(copy, "rb").read(), c)
        chk.faults += c.faults
    check_tables(a.codetbl, os.path.join(a.data, "tables"), a.out, chk)
    for f in chk.faults:
        print(f)
    print("rtfj_model: %d documents, %d faults" % (len(docs), len(chk.faults)))
    return 1 if chk.faults else 0


sys.exit(main())
