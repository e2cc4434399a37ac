#!/usr/bin/env python3
"""Outside check of the volumes we write: hfsutils reads them, copies every file out, writes
and deletes more; we read back what it did; the checker from the published format looks at
every volume after each side wrote.

    hfs_peer.py HFS_TOOL VOLUMES_DIR HFS_CHECK [DOCUMENTS_DIR]

DOCUMENTS_DIR holds Word and Excel files other programs wrote (docbridge's test data).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache files beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tools"))
import hfshome  # noqa: E402


def hexs(b):
    return b.hex() if b else "-"


class Peer:
    # ENV: hfsutils' environment, with the HOME of this run's own (hfshome).
    def __init__(self, tool, check, work, env):
        self.tool = tool
        self.check_py = check
        self.work = work
        self.env = env
        self.faults = []

    def fail(self, text):
        self.faults.append(text)
        print("FAIL:", text)

    def ours(self, image, kind, commands, env=None):
        r = subprocess.run([self.tool, image, str(kind)], input="\n".join(commands) + "\n",
                           capture_output=True, text=True, errors="surrogateescape", env=env)
        if r.returncode != 0:
            self.fail("hfs_tool %s: %s %s" % (image, r.stdout, r.stderr))
        return r.stdout.splitlines()

    def h(self, *args, ok=True):
        r = subprocess.run([a if isinstance(a, bytes) else a.encode() for a in args], capture_output=True, env=self.env)
        if ok and r.returncode != 0:
            self.fail("%r: %s" % (args, r.stderr.decode("latin-1")))
        return r.stdout

    def mount(self, image):
        # hmount refuses files under 800 KB; the volume is what its MDB says, so a smaller
        # one is padded while hfsutils works on it.
        self.size = os.path.getsize(image)
        if self.size < 819200:
            os.truncate(image, 819200)
        self.h("hmount", image)

    def umount(self, image):
        self.h("humount")
        os.truncate(image, self.size)

    def check(self, image, when):
        r = subprocess.run([sys.executable, self.check_py, image], capture_output=True, text=True)
        if r.returncode != 0:
            self.fail("checker after %s on %s:\n%s" % (when, os.path.basename(image), r.stdout[:2000]))

    def src(self, name, data):
        p = os.path.join(self.work, name)
        with open(p, "wb") as f:
            f.write(data)
        return p


def data_for(i, n):
    return bytes((j * 7 + i * 13 + (j >> 8)) & 0xFF for j in range(n))


def glob_quoted(path):
    return b"".join(b"\\" + bytes([c]) if c in b"\\*?[]{}" else bytes([c]) for c in path)


def hls_files(p, folder):
    """{name: (id, type, creator, rsrc, data)} of hls -l -i -a -N in a folder."""
    out = p.h("hls", "-l", "-i", "-a", "-N", b":" + glob_quoted(folder) if folder else b":")
    res = {}
    for line in out.splitlines():
        parts = line.split(None, 8)
        if len(parts) < 9 or not parts[1].startswith(b"f"):
            continue
        res[parts[8]] = (int(parts[0]), parts[2][:4], parts[2][5:9], int(parts[3]), int(parts[4]))
    return res


def catalog_shape(image):
    """(catalog depth, catalog file size, whether the catalog continues in overflow records)
    as the MDB and the header node say."""
    with open(image, "rb") as f:
        d = f.read(1 << 22)
    m = d[1024:1186]
    blk, alst = struct.unpack(">I", m[20:24])[0], struct.unpack(">H", m[28:30])[0]
    st = struct.unpack(">H", m[150:152])[0]
    with open(image, "rb") as f:
        f.seek((alst + st * blk // 512) * 512)
        hdr = f.read(512)
    size = struct.unpack(">I", m[146:150])[0]
    in_mdb = sum(struct.unpack(">H", m[152 + 4 * i:154 + 4 * i])[0] for i in range(3)) * blk
    return struct.unpack(">H", hdr[14:16])[0], size, size > in_mdb


def run_volume(p, name, kind, vols):
    image = os.path.join(p.work, name + ".img")
    shutil.copyfile(os.path.join(vols, name + ".img"), image)
    written = {}  # (folder, name) -> data
    cmds = []
    names = []
    # On the blank volume the catalog grows until its extents go to overflow records.
    count = 700 if name == "blank800" else 150
    for i in range(count):
        nm = b"peer %03d file" % ((i * 61) % count)
        if i % 10 == 3:
            nm = "新規ファイル%02d".encode("cp932") % i
        if i % 10 == 7:
            nm = b"r\x8a\xa5\xbf%02d" % i
        names.append(nm)
    for i, nm in enumerate(names):
        folder = b"A:B" if i % 3 == 0 and name != "blank800" else b""
        d = data_for(i, 200 + (i * 131) % (300 if count > 150 else 4000))
        cmds.append("put %s %s %s TEXT R*ch" % (hexs(folder), nm.hex(), p.src("s%d" % i, d)))
        written[(folder, nm)] = (d, b"TEXT", b"R*ch")
    cmds.append("put - %s %s BINA xxxx" % (b"empty new".hex(), p.src("empty", b"")))
    written[(b"", b"empty new")] = (b"", b"BINA", b"xxxx")
    if name != "blank800":
        rep = data_for(999, 3333)
        cmds.append("put - %s %s TEXT ttxt" % (b"WithRsrc".hex(), p.src("rep1", rep)))
        written[(b"", b"WithRsrc")] = (rep, b"TEXT", b"ttxt")
        rep2 = data_for(998, 10)
        cmds.append("put - %s %s TEXT ttxt" % (b"file001.txt".hex(), p.src("rep2", rep2)))
        written[(b"", b"file001.txt")] = (rep2, b"TEXT", b"ttxt")
    before = catalog_shape(image)
    out = p.ours(image, kind, cmds)
    if out.count("ok") != len(cmds):
        p.fail("%s: our writes: %s" % (name, [l for l in out if l != "ok"][:5]))
    after = catalog_shape(image)
    if name == "blank800" and not (after[0] > before[0] and after[1] > before[1] and after[2]):
        p.fail("%s: the catalog did not deepen, grow and overflow: %r -> %r" % (name, before, after))
    p.check(image, "our writes")

    # hfsutils lists and copies out every file we wrote.
    p.mount(image)
    listed = {}
    for folder in {f for f, _ in written}:
        listed[folder] = hls_files(p, folder)
    for (folder, nm), (d, t, c) in written.items():
        got = listed[folder].get(nm)
        if not got:
            p.fail("%s: hls does not list %r" % (name, nm))
            continue
        _, gt, gc, _, glen = got
        if (gt, gc, glen) != (t, c, len(d)):
            p.fail("%s: hls shows %r as %r" % (name, nm, got))
        out = os.path.join(p.work, "out")
        path = (folder + b":" if folder else b"") + nm
        p.h("hcopy", "-r", b":" + glob_quoted(path), out)
        with open(out, "rb") as f:
            if f.read() != d:
                p.fail("%s: hcopy -r of %r differs" % (name, nm))
    if name != "blank800":
        # The replaced file kept its resource fork.
        out = os.path.join(p.work, "out.bin")
        p.h("hcopy", "-m", ":WithRsrc", out)
        with open(out, "rb") as f:
            mb = f.read()
        dl, rl = struct.unpack(">II", mb[83:91])
        rs = mb[128 + (dl + 127) // 128 * 128:][:rl]
        if mb[128:128 + dl] != written[(b"", b"WithRsrc")][0] or rs != b"RSRC" * 300:
            p.fail("%s: hcopy -m of the replaced file lost a fork" % name)
    # hfsutils writes and deletes more.
    theirs = {}
    for i in range(20):
        d = data_for(500 + i, 100 + i * 97)
        nm = b"theirs %02d" % i
        p.h("hcopy", "-r", p.src("t%d" % i, d), b":" + nm)
        theirs[nm] = d
    gone = [nm for (folder, nm) in written if folder == b""][:10]
    for nm in gone:
        p.h("hdel", b":" + glob_quoted(nm))
        del written[(b"", nm)]
    root = hls_files(p, b"")
    p.umount(image)
    p.check(image, "hfsutils' writes")

    # We read back what hfsutils did.
    lines = p.ours(image, kind, ["ls -"])
    ours = {}
    for line in lines:
        parts = line.split()
        if len(parts) == 7 and parts[1] == "f":
            ours[bytes.fromhex(parts[6]) if parts[6] != "-" else b""] = (int(parts[0]), int(parts[2]))
    for nm in gone:
        if nm in ours:
            p.fail("%s: deleted %r still there" % (name, nm))
    cmds = []
    for nm, d in theirs.items():
        if nm not in ours or ours[nm][1] != len(d):
            p.fail("%s: %r of hfsutils missing or of another length" % (name, nm))
            continue
        cmds.append("get - %d %s" % (ours[nm][0], os.path.join(p.work, "back_" + nm.hex())))
    if set(ours) != set(root):
        p.fail("%s: our listing and hls differ: %r" % (name, set(ours) ^ set(root)))
    out = p.ours(image, kind, cmds)
    if out.count("ok") != len(cmds):
        p.fail("%s: our reads: %s" % (name, out[:5]))
    for nm, d in theirs.items():
        path = os.path.join(p.work, "back_" + nm.hex())
        if os.path.exists(path):
            with open(path, "rb") as f:
                if f.read() != d:
                    p.fail("%s: our copy of %r differs" % (name, nm))
    # And we write once more over what hfsutils left.
    out = p.ours(image, kind, ["put - %s %s TEXT ttxt" % (b"last".hex(), p.src("last", data_for(7, 5000)))])
    if out != ["ok"]:
        p.fail("%s: the last write: %s" % (name, out))
    p.check(image, "our last write")
    print("%s: %d files of ours copied out by hfsutils, %d of its read back" % (name, len(written) + len(gone), len(cmds)))
    os.remove(image)


def run_content(p, vols, docs):
    """Word and Excel files take their type and creator from their content (hls -l)."""
    image = os.path.join(p.work, "content.img")
    shutil.copyfile(os.path.join(vols, "fd1440.img"), image)
    info = os.path.join(p.work, "macinfo")
    os.makedirs(info)
    with open(os.path.join(info, "MACINFO.MNU"), "wb") as f:
        f.write(b"[MACINFO]\r\nautoExt=doc,xls,xlw\r\n1,1,txt,TEXT,ttxt,Text,\r\n")
    files = {
        "lo_word97.doc": (os.path.join(docs, "lo_word97.doc"), b"W8BN", b"MSWD"),
        "biff7.xls": (os.path.join(docs, "ssconvert_biff7.xls"), b"XLS5", b"XCEL"),
        "biff8.xls": (os.path.join(docs, "ssconvert_biff8.xls"), b"XLS8", b"XCEL"),
        "mac5.doc": (p.src("mac5.doc", b"\x94\xa6\0\0hand-made"), b"WDBN", b"MSWD"),
        "plain.doc": (p.src("plain.doc", b"only text\r\n"), b"TEXT", b"ttxt"),
        "biff4.xls": (p.src("biff4.xls", b"\x09\x04\x06\x00\x00\x04\x10\x00\x00\x00"), b"XLS4", b"XCEL"),
        "note.txt": (p.src("note.txt", b"a note\r\n"), b"TEXT", b"ttxt"),
    }
    cmds = ["putauto - %s %s" % (n.encode().hex(), src) for n, (src, _, _) in files.items()]
    out = p.ours(image, 0, cmds, env=dict(os.environ, HFS_TOOL_MACINFO=info))
    if out != ["ok"] * len(cmds):
        p.fail("content: our writes: %s" % out)
    p.h("hmount", image)
    listed = hls_files(p, b"")
    p.h("humount")
    for n, (_, t, c) in files.items():
        got = listed.get(n.encode())
        if not got or (got[1], got[2]) != (t, c):
            p.fail("content: hls -l shows %s as %r, not %s/%s" % (n, got, t, c))
    p.check(image, "the content-typed writes")
    print("content: %d Word, Excel and text files typed by their content" % len(files))


def main():
    tool, vols, check = sys.argv[1:4]
    docs = sys.argv[4] if len(sys.argv) > 4 else None
    if not shutil.which("hcopy"):
        print("hfsutils is missing: skipped")
        sys.exit(77)
    work = tempfile.mkdtemp()
    try:
        with hfshome.private(TZ="UTC") as env:
            p = Peer(tool, check, work, env)
            for name, kind in (("fd1440", 0), ("dd800", 1), ("dd720", 1), ("blank800", 1), ("blk100", 1)):
                run_volume(p, name, kind, vols)
            if docs:
                run_content(p, vols, docs)
        if p.faults:
            sys.exit(1)
        print("ok")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
