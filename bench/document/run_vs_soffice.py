#!/usr/bin/python3
"""A large RTF that LibreOffice writes (as much text as a RERARID document holds, many
tables, a picture of several megabytes): imported by us and turned into text by soffice,
in the same run; the tokenizer alone over the file and over one twice as long; the export
of the imported document to RTF beside soffice reading that RTF. Prints medians of CPU
seconds and the ratios.

usage: bench/document/run_vs_soffice.py [BUILD_DIR]   (default build/bench)
"""
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import zlib
import base64
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bench")
TOOL = os.path.join(BUILD, "bin", "lwrtftool")
RUNS = 3


def cpu(cmd):
    """User + system CPU seconds of one child process and the processes it waited for."""
    t0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    return max(1e-6, (t1.ru_utime - t0.ru_utime) + (t1.ru_stime - t0.ru_stime))


def median(cmd, prepare=None):
    vals = []
    for _ in range(RUNS):
        if prepare:
            prepare()
        vals.append(cpu(cmd))
    return sorted(vals)[len(vals) // 2]


def png(width, height):
    rnd = random.Random(7)
    raw = b"".join(b"\x00" + bytes(rnd.getrandbits(8) for _ in range(width * 3)) for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def source(path):
    para = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い所で泣いていた。"
    body = []
    # 420 paragraphs fill the 19 groups a document can own: about the most text it holds.
    for i in range(420):
        body.append("<text:p>%s</text:p>" % (para * 4))
        if i % 8 == 0:
            rows = "".join("<table:table-row>%s</table:table-row>" % "".join(
                '<table:table-cell table:style-name="C"><text:p>欄%d-%d</text:p></table:table-cell>' % (r, c)
                for c in range(3)) for r in range(4))
            body.append('<table:table><table:table-column table:number-columns-repeated="3"/>%s</table:table>' % rows)
    pic = base64.b64encode(png(1100, 1000)).decode()
    body.insert(1, '<text:p><draw:frame svg:width="10cm" svg:height="9cm" text:anchor-type="as-char">'
                   '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame></text:p>' % pic)
    head = ('<?xml version="1.0" encoding="UTF-8"?><office:document '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
            'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
            'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
            'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">'
            '<office:automatic-styles><style:style style:name="C" style:family="table-cell">'
            '<style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>'
            '</office:automatic-styles><office:body><office:text>')
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + "".join(body) + "</office:text></office:body></office:document>")


def main():
    if not shutil.which("soffice") or not os.path.exists(TOOL):
        print("needs soffice and %s (cmake --build --preset bench --target lwrtftool)" % TOOL)
        return 77
    work = tempfile.mkdtemp(prefix="rtfbench-")
    profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
    src = os.path.join(work, "big.fodt")
    source(src)
    subprocess.run(["soffice", profile, "--headless", "--convert-to", "rtf", "--outdir", work, src],
                   check=True, capture_output=True)
    rtf = os.path.join(work, "big.rtf")
    empty = os.path.join(work, "empty.doc")
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "mksysdoc"), "-e", "library", empty], check=True)
    lib = os.path.join(work, "lib.doc")
    fresh = lambda: shutil.copy(empty, lib)
    ours = median([TOOL, "import", rtf, lib, "BIG"], fresh)
    lo = median(["soffice", profile, "--headless", "--convert-to", "txt:Text (encoded):UTF8",
                 "--outdir", os.path.join(work, "txt"), rtf])
    size = os.path.getsize(rtf)
    print("import of %.1f MB of RTF: ours %.3f s, soffice to txt %.3f s, ratio %.1f" % (size / 1e6, ours, lo, lo / ours))
    double = os.path.join(work, "double.rtf")
    with open(double, "wb") as f:
        data = open(rtf, "rb").read()
        f.write(data + data)
    one = median([TOOL, "tokens", rtf])
    two = median([TOOL, "tokens", double])
    print("tokenizer: %.3f s over the file, %.3f s over twice the bytes, ratio %.2f" % (one, two, two / one))
    fresh()
    subprocess.run([TOOL, "import", rtf, lib, "BIG"], check=True)
    out = os.path.join(work, "back.rtf")
    exp = median([TOOL, "export", lib, "BIG", out, "0"])
    read = median(["soffice", profile, "--headless", "--convert-to", "txt:Text (encoded):UTF8",
                   "--outdir", os.path.join(work, "txt2"), out])
    print("export to %.2f MB of RTF: ours %.3f s, soffice reading it %.3f s, ratio %.1f"
          % (os.path.getsize(out) / 1e6, exp, read, read / exp))
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
