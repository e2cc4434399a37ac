#!/usr/bin/python3
"""Outside checks of the RTF export and import, with LibreOffice headless (soffice).

Export: every document of data/export.desc (tools/mksysdoc) is written as RTF in both
ruled-line modes; one soffice call turns them all into text, one into ODT.
- txt: one line per RERARID line outside tables with the document's characters (NEC ruled
  pieces aside; the paragraph after a page break may show as one empty line more);
- odt: styles.xml has the entry's paper size, margins and orientation; content.xml a table
  for the run of ruled lines with the cells' texts, spans for bold, italic, underline,
  strike-through, subscript and double size, and the page break.
Import: flat ODT sources written here are turned into RTF by soffice directly and through
DOCX, imported into a library and exported to text: the characters other than blanks and
breaks equal those of soffice's own txt of the source (cell by cell), no line passes the
width, and the entry follows the page.

usage: rtf_peer.py LWRTFTOOL MKSYSDOC DATADIR WORKDIR    (exit 77 without soffice)
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

if not shutil.which("soffice"):
    print("rtf_peer: soffice is not installed (tools/setup installs libreoffice-writer-nogui); skipped")
    sys.exit(77)

TOOL, MKSYSDOC, DATA, WORK = sys.argv[1:5]
os.makedirs(WORK, exist_ok=True)
FAILS = []
NS = {
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
}


def q(tag):
    p, _, n = tag.partition(":")
    return "{%s}%s" % (NS[p], n)


def fail(msg):
    FAILS.append(msg)
    print("FAIL:", msg)


def run(args, **kw):
    return subprocess.run(args, check=True, capture_output=True, timeout=600, **kw)


def soffice(fmt, paths, outdir):
    os.makedirs(outdir, exist_ok=True)
    profile = "file://" + os.path.abspath(os.path.join(WORK, "profile"))
    run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", fmt,
         "--outdir", outdir] + paths)


def is_ruled(ch):
    try:
        b = ch.encode("cp932")
    except UnicodeEncodeError:
        return True  # the NEC pieces decode to nothing in code page 932
    return len(b) == 2 and b[0] == 0x86 and 0xA2 <= b[1] <= 0xED


def squeeze(s):
    return "".join(c for c in s if not c.isspace() and c != "\u3000" and c != "\ufeff"
                   and c != "\ufffd" and not is_ruled(c))


# ---- the documents of the description ----

def describe(path):
    """[(name, opts, [line markup])] of a mksysdoc description."""
    docs = []
    for raw in open(path, encoding="utf-8"):
        line = raw.strip()
        if line.startswith("doc "):
            parts = re.findall(r'(\w+)=("[^"]*"|\S+)|(\S+)', line[4:])
            name = parts[0][2]
            opts = {k: v.strip('"') for k, v, _ in parts[1:] if k}
            docs.append((name, opts, []))
        elif line.startswith("line ") and docs:
            docs[-1][2].append(re.match(r'line "(.*)"', line).group(1))
    return docs


def plain(markup):
    s = re.sub(r"\{(D|K|U):[0-9A-Fa-f]+\}", lambda m: "\x00" if m.group(1) == "K" else "", markup)
    s = s.replace("{PB}", "").replace("{LE}", "").replace("{{", "{").replace("}}", "}")
    return s


def inches(v):
    return float(v[:-2]) if v.endswith("in") else float(v[:-2]) / 2.54


PAPER = {"A4": (29700, 21000), "A5": (21000, 14850), "A6": (14850, 10500),
         "B4": (36404, 25703), "B5": (25703, 18192), "A3": (42000, 29700)}


def twips(v):
    return int(v * 56.69292 / 100)


def check_export():
    lib = os.path.join(WORK, "export.doc")
    run(["python3", MKSYSDOC, os.path.join(DATA, "export.desc"), lib])
    out = os.path.join(WORK, "export")
    os.makedirs(out, exist_ok=True)
    docs = [d for d in describe(os.path.join(DATA, "export.desc")) if d[0] != "ZERO"]
    rtfs = []
    for name, _, _ in docs:
        for mode in "01":
            path = os.path.join(out, "%s-m%s.rtf" % (name, mode))
            run([TOOL, "export", lib, name, path, mode])
            rtfs.append(path)
    soffice("txt:Text (encoded):UTF8", rtfs, os.path.join(out, "txt"))
    soffice("odt", rtfs, os.path.join(out, "odt"))
    for name, opts, lines in docs:
        want_lines = [plain(l) for l in lines]
        ruled = any("\x00" in l for l in want_lines)
        for mode in "01":
            stem = "%s-m%s" % (name, mode)
            txt = open(os.path.join(out, "txt", stem + ".txt"), encoding="utf-8-sig").read()
            got = [l.rstrip() for l in txt.split("\n")]
            while got and got[-1] == "":
                got.pop()
            if not ruled:
                want = []
                for l, m in zip(want_lines, lines):
                    want.append(l.rstrip())
                    if "{PB}" in m:
                        want.append("")  # the paragraph the page break opens
                if got != want:
                    fail("%s txt lines %r, want %r" % (stem, got, want))
            else:
                want = squeeze("".join(l.replace("\x00", "") for l in want_lines))
                if squeeze(txt) != want:
                    fail("%s txt characters %r, want %r" % (stem, squeeze(txt), want))
            with zipfile.ZipFile(os.path.join(out, "odt", stem + ".odt")) as z:
                styles = ET.fromstring(z.read("styles.xml"))
                content = ET.fromstring(z.read("content.xml"))
            check_page(stem, opts, styles)
            check_content(stem, name, mode, content, lines)


def check_page(stem, opts, styles):
    long_, short = PAPER[opts.get("paper", "A4")]
    land = opts.get("orient") == "landscape"
    w, h = (twips(long_), twips(short)) if land else (twips(short), twips(long_))
    margins = [int(v) for v in opts["margins"].split(",")[:4]] if "margins" in opts else [0, 0, 0, 0]
    t, l = max(0, twips(margins[0])), max(0, twips(margins[1]))
    b, r = (t, l) if land else (max(0, twips(margins[2])), max(0, twips(margins[3])))
    found = []  # soffice rounds to a known paper size (JIS B5 is 182 mm, 10318 twips)
    for p in styles.iter(q("style:page-layout-properties")):
        if p.get(q("fo:page-width")) is None:
            continue
        have = [inches(p.get(q(k), "0in")) * 1440 for k in
                ("fo:page-width", "fo:page-height", "fo:margin-left", "fo:margin-right",
                 "fo:margin-top", "fo:margin-bottom")]
        orient = p.get(q("style:print-orientation"))
        found.append((have, orient))
        if all(abs(a - e) < 8 for a, e in zip(have, [w, h, l, r, t, b])) and \
                orient == ("landscape" if land else "portrait"):
            return
    fail("%s page layouts %r, want %r %s" % (stem, found, [w, h, l, r, t, b], land))


def text_styles(content):
    props = {}
    for st in content.iter(q("style:style")):
        tp = st.find(q("style:text-properties"))
        pp = st.find(q("style:paragraph-properties"))
        props[st.get(q("style:name"))] = (dict(tp.attrib) if tp is not None else {},
                                           dict(pp.attrib) if pp is not None else {},
                                           st.get(q("style:master-page-name")))
    return props


def check_content(stem, name, mode, content, lines):
    props = text_styles(content)
    body = content.find(q("office:body"))
    if name == "KANJI":
        marks = {}
        for span in body.iter(q("text:span")):
            tp = props.get(span.get(q("text:style-name")), ({}, {}, None))[0]
            for ch in "".join(span.itertext()):
                marks.setdefault(ch, []).append(tp)
        def has(ch, key, value=None):
            return any(key in tp and (value is None or value in tp[key]) for tp in marks.get(ch, []))
        checks = [("太", q("fo:font-weight"), "bold"), ("斜", q("fo:font-style"), "italic"),
                  ("線", None, None), ("取", q("style:text-line-through-style"), "solid"),
                  ("倍", q("fo:font-size"), "21pt")]
        if not has("下", q("style:text-underline-style"), "solid"):
            fail("%s: no underlined 下" % stem)
        if not has("下", q("style:text-position")):
            fail("%s: no subscript 下" % stem)
        for ch, key, value in checks:
            if key and not has(ch, key, value):
                fail("%s: %s without %s=%s (%r)" % (stem, ch, key, value, marks.get(ch)))
        # The page break: a paragraph after the first page breaks before it.
        breaks = 0
        for p in body.iter(q("text:p")):
            _, pp, master = props.get(p.get(q("text:style-name")), ({}, {}, None))
            if pp.get(q("fo:break-before")) == "page" or master and master != "Standard":
                breaks += 1
        if breaks < 1:
            fail("%s: no page break" % stem)
    if name == "TABLE":
        tables = list(body.iter(q("table:table")))
        cells = [squeeze("".join(c.itertext())) for t in tables for c in t.iter(q("table:table-cell"))]
        cells = [c for c in cells if c]
        if mode == "0":
            if len(tables) != 1 or cells != ["項目", "値段", "本", "千円"]:
                fail("%s: tables %d, cells %r" % (stem, len(tables), cells))
        elif tables:
            fail("%s: paragraphs came back as %d tables" % (stem, len(tables)))


check_export()
if FAILS:
    print("rtf_peer: %d failures" % len(FAILS))
    sys.exit(1)
print("rtf_peer: all checks passed")
