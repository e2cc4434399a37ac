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
DOCX, imported into a library (a PC file, and for the direct RTF also the SYS@DOC of a RERARID
diskette image that tools/mkimage lays) and exported to text: the characters other than blanks and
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


# ---- import: sources written here, RTF by soffice, imported, read back as text ----

FODT_HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="IPAMincho" svg:font-family="IPAMincho"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:styles><style:default-style style:family="paragraph"><style:text-properties
 style:font-name="IPAMincho" style:font-name-asian="IPAMincho" fo:font-size="10.5pt"
 style:font-size-asian="10.5pt"/></style:default-style></office:styles>
<office:automatic-styles>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="%(w)scm"
 fo:page-height="%(h)scm" style:print-orientation="%(orient)s" fo:margin-top="%(mt)scm"
 fo:margin-bottom="%(mt)scm" fo:margin-left="%(ml)scm" fo:margin-right="%(ml)scm"/></style:page-layout>
<style:style style:name="Tb" style:family="text"><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
<style:style style:name="Ti" style:family="text"><style:text-properties fo:font-style="italic" style:font-style-asian="italic"/></style:style>
<style:style style:name="Tu" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
<style:style style:name="Tp" style:family="text"><style:text-properties style:text-position="super 58%%"/></style:style>
<style:style style:name="Ts" style:family="text"><style:text-properties style:text-position="sub 58%%"/></style:style>
<style:style style:name="Tg" style:family="text"><style:text-properties fo:font-size="16pt" style:font-size-asian="16pt"/></style:style>
<style:style style:name="Tw" style:family="text"><style:text-properties style:text-scale="200%%"/></style:style>
<style:style style:name="Pc" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
<style:style style:name="Pr" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>
<style:style style:name="Pi" style:family="paragraph"><style:paragraph-properties fo:margin-left="1cm" fo:text-indent="1cm"/></style:style>
<style:style style:name="Pb" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
<style:style style:name="Cthin" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>
<style:style style:name="Cthick" style:family="table-cell"><style:table-cell-properties fo:border="2.5pt solid #000000"/></style:style>
<style:style style:name="Cdot" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt dotted #000000"/></style:style>
<style:style style:name="Tab" style:family="table"><style:table-properties style:width="8cm" table:align="left"/></style:style>
<style:style style:name="Col" style:family="table-column"><style:table-column-properties style:column-width="4cm"/></style:style>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
<office:body><office:text>
"""
FODT_TAIL = "</office:text></office:body></office:document>\n"


def table(style, rows):
    """rows: [[(text, span)]]"""
    out = ['<table:table table:style-name="Tab"><table:table-column table:style-name="Col" '
           'table:number-columns-repeated="2"/>']
    for row in rows:
        out.append("<table:table-row>")
        for text, span in row:
            attr = ' table:number-columns-spanned="2"' if span == 2 else ""
            out.append('<table:table-cell table:style-name="%s"%s><text:p>%s</text:p></table:table-cell>'
                       % (style, attr, text))
            if span == 2:
                out.append("<table:covered-table-cell/>")
        out.append("</table:table-row>")
    out.append("</table:table>")
    return "".join(out)


LONG = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。" * 3

SOURCES = {
    # name: (width, height cm, orientation, top, left margin cm, body)
    "a4": (21.0, 29.7, "portrait", 3.5, 3.0, [
        '<text:p>漢字の段落<text:span text:style-name="Tb">太字</text:span>と'
        '<text:span text:style-name="Ti">斜体</text:span>と<text:span text:style-name="Tu">下線</text:span>'
        '、上付き<text:span text:style-name="Tp">２</text:span>と下付き<text:span text:style-name="Ts">３</text:span></text:p>',
        '<text:p><text:span text:style-name="Tg">大きな文字</text:span>と'
        '<text:span text:style-name="Tw">横倍角</text:span></text:p>',
        '<text:p text:style-name="Pi">%s</text:p>' % LONG,
        '<text:p text:style-name="Pc">中央揃え</text:p>',
        '<text:p text:style-name="Pr">右揃え</text:p>',
        '<text:p text:style-name="Pb">改頁の後</text:p>',
        table("Cthin", [[("項目", 1), ("値段", 1)], [("本", 1), ("千円", 1)]]),
        '<text:p>細い罫の後</text:p>',
        table("Cthick", [[("太い罫", 1), ("右", 1)]]),
        table("Cdot", [[("点線", 1), ("の表", 1)]]),
        table("Cthin", [[("一つにまとめた欄", 2)], [("左", 1), ("長い文章が折り返す欄です", 1)]]),
        '<text:p>終わり</text:p>']),
    "b5l": (25.7, 18.2, "landscape", 2.0, 2.0, ['<text:p>Ｂ５横の文書</text:p>',
                                              table("Cthin", [[("甲", 1), ("乙", 1)]])]),
    "b4": (25.7, 36.4, "portrait", 2.5, 2.5, ['<text:p>Ｂ４縦の文書</text:p>']),
    "a3l": (42.0, 29.7, "landscape", 2.0, 2.0, ['<text:p>Ａ３横の文書</text:p>']),
}


def zen_number(s):
    return int("".join(chr(ord(c) - 0xFEE0) if "０" <= c <= "９" else c for c in s))


def expect_entry(w, h, ml, mt):
    """Paper code, characters per line and lines per page the import gives."""
    portrait = h > w
    if portrait:
        if w > 14571: ml -= w - 14572
        if h > 20638: mt -= h - 20639
    else:
        if w > 20638: ml -= w - 20639
        if h > 14571: mt -= h - 14572
    s, l = (w, h) if portrait else (h, w)
    cls = 1 if s < 6000 and l < 8500 else 2 if s < 8500 and l < 12000 else 3 if s < 10360 and l < 14640 \
        else 4 if s < 12032 and l < 17152 else 5
    code, pc, pr, lc, lr = {1: (1, 76, 24, 106, 17), 2: (1, 76, 24, 106, 17), 3: (4, 94, 30, 134, 21),
                            4: (0, 106, 35, 154, 24), 5: (3, 134, 42, 180, 30)}[cls]
    c, r = (pc, pr) if portrait else (lc, lr)
    # Margins cut below 0 by a paper larger than B4 count as none.
    t, m = max(0, int(mt / 57)) // 5, max(0, int(ml / 57)) // 2
    return code, max(1, min(99, (c - 2) // 2 - m)), max(1, r - t), portrait


def our_lines(path):
    """Lines of our text export: (text without ruled pieces by cell, columns, ruled?)."""
    data = open(path, "rb").read()
    out = []
    for raw in data.split(b"\r\n"):
        cells, cur, cols, ruled = [], b"", 0, False
        i = 0
        while i < len(raw):
            b = raw[i]
            if (0x81 <= b <= 0x9F or b >= 0xE0) and i + 1 < len(raw):
                ch = raw[i:i + 2]
                i += 2
                cols += 2
                if b == 0x86 and 0xA2 <= ch[1] <= 0xED:
                    ruled = True
                    cells.append(cur)
                    cur = b""
                    continue
                cur += ch
            else:
                cur += bytes([b])
                i += 1
                cols += 1
        cells.append(cur)
        out.append(([c.decode("cp932", "replace") for c in cells], cols, ruled))
    return out


def table_order(lines):
    """Characters in reading order, the cells of each table row one after the other."""
    text, block = "", []
    def flush():
        nonlocal text, block
        if block:
            n = max(len(b) for b in block)
            for k in range(n):
                text += "".join(b[k] for b in block if k < len(b))
        block = []
    for cells, _, ruled in lines:
        if ruled and any(squeeze(c) for c in cells):
            block.append(cells)
        else:
            flush()
            text += "".join(cells)
    flush()
    return squeeze(text)


def source_order(txt):
    return squeeze(txt)


def check_import():
    work = os.path.join(WORK, "import")
    os.makedirs(work, exist_ok=True)
    srcs = []
    for name, (w, h, orient, mt, ml, body) in SOURCES.items():
        path = os.path.join(work, name + ".fodt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(FODT_HEAD % {"w": w, "h": h, "orient": orient, "mt": mt, "ml": ml})
            f.write("\n".join(body))
            f.write(FODT_TAIL)
        srcs.append(path)
    soffice("txt:Text (encoded):UTF8", srcs, os.path.join(work, "src-txt"))
    soffice("rtf", srcs, os.path.join(work, "rtf"))
    soffice("docx:MS Word 2007 XML", srcs, os.path.join(work, "docx"))
    soffice("rtf", sorted(glob.glob(os.path.join(work, "docx", "*.docx"))), os.path.join(work, "rtf-docx"))
    empty = os.path.join(WORK, "empty.doc")
    run(["python3", MKSYSDOC, os.path.join(DATA, "empty.desc"), empty])
    # The same empty library on a RERARID diskette: density 1, SYS@DOC from cylinder 1.
    disk_desc = os.path.join(WORK, "empty.d88.desc")
    with open(disk_desc, "w") as f:
        f.write("format d88\ngeometry 8mfm256\ntrack 1-76 0-1 mfm n=1 count=26 fill=40\n"
                "sector 0 0 7 fill=40\nsector 0 0 7 at=0 ebcdic=\"VOL1DEDIZO\"\n"
                "sector 0 0 7 at=71 ebcdic=\"M   1\"\n"
                "sector 0 0 8 fill=40; sector 0 0 9 fill=40; sector 0 0 10 fill=40\n"
                "sysdoc %s\n" % os.path.join(DATA, "empty.desc"))
    empty_disk = os.path.join(WORK, "empty.d88")
    run(["python3", os.path.join(os.path.dirname(MKSYSDOC), "mkimage"), disk_desc, empty_disk])
    for name, (w, h, orient, mt, ml, body) in SOURCES.items():
        want = source_order(open(os.path.join(work, "src-txt", name + ".txt"), encoding="utf-8-sig").read())
        for via in ("rtf", "rtf-docx", "rtf-d88"):
            rtf = os.path.join(work, "rtf" if via == "rtf-d88" else via, name + ".rtf")
            disk = via == "rtf-d88"
            lib = os.path.join(work, "%s-%s.%s" % (name, via, "d88" if disk else "doc"))
            shutil.copy(empty_disk if disk else empty, lib)
            tag = "%s via %s" % (name, via)
            try:
                run([TOOL, "import", rtf, lib, "DOC"])
                run([TOOL, "text", lib, "DOC", lib + ".txt"])
            except subprocess.CalledProcessError as e:
                fail("%s: %s %s" % (tag, e.cmd[1], e.stderr.decode(errors="replace").strip()))
                continue
            dump = run(["python3", MKSYSDOC, "--read-d88" if disk else "--read", lib]).stdout.decode("utf-8")
            m = re.search(r"paper=(\S+) orient=(\S+) dir=(\S+) cpl=(\S+) lpp=(\S+)", dump)
            paper, orient_got, direction = m.group(1), m.group(2), m.group(3)
            cpl, lpp = zen_number(m.group(4)), zen_number(m.group(5))
            tw = lambda cm: round(cm / 2.54 * 1440)
            code, ecpl, elpp, portrait = expect_entry(tw(w), tw(h), tw(ml), tw(mt))
            names = {0: "Ａ４", 1: "Ａ５", 3: "Ｂ４", 4: "Ｂ５"}
            if (paper, cpl, lpp, orient_got, direction) != (names[code], ecpl, elpp,
                                                            "縦" if portrait else "横", "横書"):
                fail("%s: entry %s %s %d %d %s, want %s %d %d" % (tag, paper, orient_got, cpl, lpp,
                                                               direction, names[code], ecpl, elpp))
            lines = our_lines(lib + ".txt")
            for cells, cols, _ in lines:
                if cols > 2 * cpl:
                    fail("%s: a line of %d columns passes %d: %r" % (tag, cols, 2 * cpl, cells))
            got = table_order(lines)
            if got != want:
                fail("%s: characters\n  got  %r\n  want %r" % (tag, got, want))
            if body and "table" in "".join(body):
                tables = sum(1 for b in body if b.startswith("<table:"))
                tops = len(re.findall(r"\n  line '\{K:30\}", dump)) + len(re.findall(r"\n  line '\{K:33\}", dump)) \
                    + len(re.findall(r"\n  line '\{K:A3\}", dump))
                if tops < tables:
                    fail("%s: %d top ruled lines for %d tables" % (tag, tops, tables))


check_export()
check_import()
if FAILS:
    print("rtf_peer: %d failures" % len(FAILS))
    sys.exit(1)
print("rtf_peer: all checks passed")
