#!/usr/bin/env python3
"""Outside checks of the RERARID text converters.

    sysdoc_peer.py DOCTOOL WORKDIR BLANK_D88

Imports: text files go into a library made by tools/mksysdoc through DOCTOOL, and
tools/mksysdoc's read mode (written from the library's description, not from our code) must
show the expected units, index, page count and slot. Exports: DOCTOOL writes text from a
library tools/mksysdoc made, and iconv -f CP932 must read it as the described text (the
two-byte half-width and ruled-line codes of the office computers' character set, 0x85xx and
0x86xx, which no code page 932 converter maps, are taken out of both sides first).
JXW sets: the .JXW read by Python's cp932 codec, the .ATR runs covering it, the .CTL's size.
Preparation: DOCTOOL prepares a copy of the blank diskette BLANK_D88, and mksysdoc reads its
volume label and library.
"""
import os
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
MKSYSDOC = os.path.join(ROOT, "tools", "mksysdoc")
DATA = os.path.join(ROOT, "engine", "document", "tests", "data")


def run(args, **kw):
    return subprocess.run(args, check=False, capture_output=True, **kw)


def make_lib(desc, out):
    r = run([sys.executable, MKSYSDOC, desc, out])
    if r.returncode:
        raise SystemExit("mksysdoc: " + r.stderr.decode())


def dump(lib):
    r = run([sys.executable, MKSYSDOC, "--read", lib])
    if r.returncode:
        raise SystemExit("mksysdoc --read: " + r.stderr.decode())
    return r.stdout.decode("utf-8")


def doc_block(text, name):
    """The dump lines of one document."""
    out, on = [], False
    for line in text.splitlines():
        if line.startswith("doc "):
            on = line.split()[1] == name
            if on:
                out.append(line)
            continue
        if on:
            out.append(line.strip())
    return out


def strip_nec(data):
    out = bytearray()
    i = 0
    while i < len(data):
        b = data[i]
        if (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC) and i + 1 < len(data):
            if b not in (0x85, 0x86):
                out += data[i:i + 2]
            i += 2
        else:
            out.append(b)
            i += 1
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    tool, work, blank = argv
    if not shutil.which("iconv"):
        print("iconv missing")
        return 77
    os.makedirs(work, exist_ok=True)
    failures = []

    # --- imports, read back by mksysdoc ----------------------------------------------------
    imports = [
        ("crlf", b"ab\r\nc\r\n", [], ["line ab{LE}", "line c {LE}", "last "]),
        ("barecr", b"ab\rc\r", [], ["line ab{LE}", "line c {LE}", "last "]),
        ("tab", b"abc\tz\r\n", [], ["line abc     z{LE}", "last "]),
        ("ff", b"a\r\n\x0c\r\nb", [], ["line a {LE}", "line {PB}", "line {LE}", "line b ",
                                        "last "]),
        ("eof", b"a\r\n\x1ab\r\n", [], ["line a {LE}", "last "]),
        ("long", b"abcdefghijkl\r\n", ["chars=5"], ["line abcdefghij", "line kl{LE}",
                                                     "last "]),
        ("exact", b"abcdefghij\r\nk\r\n", ["chars=5"], ["line abcdefghij", "line k {LE}",
                                                        "last "]),
        ("kana", "ｶ漢\r\n".encode("cp932"), [], ["line ｶ 漢{LE}", "last "]),
        ("kanji", "漢字かな\r\n全角　空白\r\n".encode("cp932"), [],
         ["line 漢字かな{LE}", "line 全角　空白{LE}", "last "]),
    ]
    for name, text, opts, want in imports:
        lib = os.path.join(work, "imp-%s.doc" % name)
        make_lib(os.path.join(DATA, "empty.desc"), lib)
        src = os.path.join(work, "imp-%s.txt" % name)
        with open(src, "wb") as f:
            f.write(text)
        r = run([tool, "import", lib, src, "DOCS000001"] + opts)
        if r.returncode:
            failures.append("import %s: %s" % (name, r.stdout.decode().strip()))
            continue
        block = doc_block(dump(lib), "DOCS000001")
        got = [" ".join([l.split()[0], shlex.split(l)[1]]) for l in block
               if l.startswith(("line ", "last "))]
        if got != want:
            failures.append("import %s: %r, expected %r" % (name, got, want))
        if not block or "slot=0" not in block[0]:
            failures.append("import %s: not in slot 0: %r" % (name, block[:1]))

    # A page break, the page count and the index; a second document takes the next slot.
    lib = os.path.join(work, "imp-pages.doc")
    make_lib(os.path.join(DATA, "lib.desc"), lib)
    src = os.path.join(work, "imp-pages.txt")
    with open(src, "wb") as f:
        f.write(b"a\r\nb\x0c\r\nc\r\n")
    r = run([tool, "import", lib, src, "TEST000007"])
    block = doc_block(dump(lib), "TEST000007")
    if r.returncode or not block:
        failures.append("import pages: %s" % r.stdout.decode().strip())
    else:
        if "slot=1" not in block[0]:
            failures.append("import pages: slot %r" % block[0])
        if "pages=００２" not in block[1]:
            failures.append("import pages: page count %r" % block[1])
        # runs: two lines then the break, the CR after the FF, then c (and the last unit)
        if "index 80 02 80 03 40 02 00 02" not in block:
            failures.append("import pages: index %r" % [l for l in block if "index" in l])

    # --- exports, read by iconv -------------------------------------------------------------
    lib = os.path.join(work, "text.doc")
    make_lib(os.path.join(DATA, "text.desc"), lib)
    exports = [
        ("MIX", [], "ab ｶﾅ漢\nx\n\n\n太z\n字\n"),
        ("MIX", ["ff"], "ab ｶﾅ漢\f\nx\n\n\n太z\n字\n"),
        ("MIX", ["deco"], "ab ｶﾅ漢\nx\n\n\n　太　 z\n字\n"),
        ("MIX", ["hkblank"], "ab ｶﾅ漢\nx\n\n\n太z\n\n"),
        ("MIX", ["ruled"], "ab ｶﾅ漢\nx\n\n\n太z\n字\n"),
        ("MIX", ["half"], "漢\n\n\n\n太\n字\n"),
        ("WIDE", [], "Ａ" * 40 + "\n" + "Ａ" * 5 + "\n"),
    ]
    for name, opts, want in exports:
        out = os.path.join(work, "exp-%s-%s.txt" % (name, "-".join(opts) or "plain"))
        r = run([tool, "export", lib, name, out] + opts)
        if r.returncode:
            failures.append("export %s %s: %s" % (name, opts, r.stdout.decode().strip()))
            continue
        with open(out, "rb") as f:
            data = f.read()
        if b"\n" in data.replace(b"\r\n", b""):
            failures.append("export %s %s: a line end without CR" % (name, opts))
        r = run(["iconv", "-f", "CP932", "-t", "UTF-8"], input=strip_nec(data))
        if r.returncode:
            failures.append("export %s %s: iconv: %s" % (name, opts, r.stderr.decode()))
            continue
        got = r.stdout.decode("utf-8").replace("\r\n", "\n")
        if got != want:
            failures.append("export %s %s: %r, expected %r" % (name, opts, got, want))

    # --- JXW sets, the text read by Python's cp932 codec ----------------------------------------
    lib = os.path.join(work, "jxw.doc")
    make_lib(os.path.join(DATA, "jxw.desc"), lib)
    for name, want in (("PLAIN", "下線網\n倍\x0c\n" + " " * 74 + "\n"), ("LAND", "ab\n")):
        base = os.path.join(work, "set-%s" % name)
        r = run([tool, "export", lib, name, base + ".txt", "jxw"])
        if r.returncode:
            failures.append("jxw %s: %s" % (name, r.stdout.decode().strip()))
            continue
        data = open(base + ".JXW", "rb").read()
        atr = open(base + ".ATR", "rb").read()
        ctl = open(base + ".CTL", "rb").read()
        if not data.endswith(b"\x1a") or b"\x1a" in data[:-1]:
            failures.append("jxw %s: no single end mark" % name)
        if sum(atr[i] for i in range(4, len(atr), 5)) != len(data) - 1 or len(atr) % 5:
            failures.append("jxw %s: the runs do not cover the text" % name)
        if len(ctl) != 1803 or not ctl.startswith(b"V03.01"):
            failures.append("jxw %s: control file %d bytes" % (name, len(ctl)))
        text = strip_nec(data[:-1]).replace(b"\x0e", b"").replace(b"\x0f", b"")
        got = text.decode("cp932").replace("\r\n", "\n")
        if got != want:
            failures.append("jxw %s: %r, expected %r" % (name, got, want))

    # --- a prepared diskette ------------------------------------------------------------------
    disk = os.path.join(work, "prepared.d88")
    shutil.copyfile(blank, disk)
    r = run([tool, "format", disk, "abcd"])
    if r.returncode:
        failures.append("format: %s" % r.stdout.decode().strip())
    else:
        r = run([sys.executable, MKSYSDOC, "--read-d88", disk])
        lines = r.stdout.decode("utf-8").splitlines()
        want = ["volume id=DEDIZO owner='              ' density=1",
                "file SYS@DOC slot=0 reclen=1024 records=962",
                "library media=ABCD level='1 ' open=0 words=4,1 docs=0 last=0",
                "empty-slots 48", "masks 1:1FFF"]
        if r.returncode or lines != want:
            failures.append("prepared diskette: %r %s" % (lines, r.stderr.decode()))

    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
