#!/usr/bin/env python3
"""Outside readers of the judgement floppy: fsck.fat checks the file system, mtools lists and
reads its files and puts FDCREG.SYS there for our reader; the boot sector and both FATs are
compared with the layout byte by byte (the serial number aside)."""
import os
import shutil
import subprocess
import sys
import tempfile

BPB = bytes.fromhex("000201010002E000400BF00900120002")
FILES = ("IPL.SYS", "KERNEL.EXE", "CHK3MODE.EXE")


def run(*cmd, **kw):
    return subprocess.run(cmd, capture_output=True, **kw)


def check(cond, what):
    if not cond:
        print("FAIL:", what)
    return 0 if cond else 1


def boots(img, d):
    """The PC boots the floppy: the boot loader loads IPL.SYS (the test bytes print a marker
    on the debug console). True when qemu is missing: that check is then skipped."""
    qemu = shutil.which("qemu-system-i386")
    if not qemu:
        print("qemu-system-i386 is missing: the boot is not checked")
        return True
    out = os.path.join(d, "debugcon.txt")
    copy = os.path.join(d, "boot.img")
    shutil.copyfile(img, copy)
    p = subprocess.Popen([qemu, "-drive", "file=%s,format=raw,if=floppy" % copy, "-boot", "a",
                          "-display", "none", "-monitor", "none", "-serial", "none",
                          "-no-reboot", "-debugcon", "file:" + out],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # The marker ends with a newline; the IPL then halts, so qemu is stopped here.
        for _ in range(600):
            try:
                p.wait(timeout=0.05)
                break
            except subprocess.TimeoutExpired:
                pass
            if os.path.exists(out) and b"JUDGE-IPL\n" in open(out, "rb").read():
                break
    finally:
        p.kill()
        p.wait()
    return os.path.exists(out) and b"JUDGE-IPL\n" in open(out, "rb").read()


def main():
    writer, files = sys.argv[1], sys.argv[2]
    for tool in ("fsck.fat", "mdir", "mcopy", "mtype", "mkfs.fat"):
        if not shutil.which(tool):
            print(tool, "is missing: skipped")
            return 77
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    bad = 0
    for formatted_box in (True, False):
        with tempfile.TemporaryDirectory() as d:
            img = os.path.join(d, "a.img")
            if formatted_box:
                open(img, "wb").write(bytes(1474560))
            else:
                # A floppy a DOS format made: no format box, the write test must pass.
                subprocess.run(["mkfs.fat", "-C", img, "1440"], check=True, capture_output=True)
            suite = os.path.join(files, "")
            r = run(writer, "make", img, suite, "1" if formatted_box else "0", text=True)
            bad += check(r.returncode == 0 and r.stdout.strip() == "0",
                         "making (format box %s): %r %r" % (formatted_box, r.stdout, r.stderr))
            fsck = run("fsck.fat", "-n", img, text=True)
            # The one remark allowed: the boot sector's label has no root-folder entry.
            remarks = [l for l in (fsck.stdout + fsck.stderr).splitlines() if l.strip() and not (
                l.startswith("fsck.fat ") or l.startswith("Label in boot sector is 'FREEDOS-092'")
                or "Auto-removing label" in l or l == "Leaving filesystem unchanged."
                or l.startswith(img + ": 4 files"))]
            bad += check(fsck.returncode in (0, 1) and not remarks,
                         "fsck.fat: " + fsck.stdout + fsck.stderr)
            listing = run("mdir", "-i", img, "::", env=env, text=True).stdout
            for name in FILES + ("CONFIG.SYS",):
                base, ext = name.split(".")
                bad += check(any(l.split()[:2] == [base, ext] for l in listing.splitlines()),
                             "mdir lists " + name + ":\n" + listing)
            for name in FILES:
                got = run("mcopy", "-n", "-i", img, "::" + name, "-", env=env).stdout
                bad += check(got == open(os.path.join(files, name), "rb").read(), "mcopy " + name)
            config = run("mcopy", "-n", "-i", img, "::CONFIG.SYS", "-", env=env).stdout
            bad += check(config == b"SHELL=CHK3MODE.EXE\r\n", "CONFIG.SYS is %r" % config)
            typed = run("mtype", "-i", img, "::CONFIG.SYS", env=env).stdout
            bad += check(typed.startswith(b"SHELL=CHK3MODE.EXE"), "mtype CONFIG.SYS: %r" % typed)
            raw = open(img, "rb").read()
            boot = raw[:512]
            bad += check(boot[:3] == b"\xEB\x3E\x90" and boot[3:11] == b"(X5#sIHC", "jump and OEM name")
            bad += check(boot[11:27] == BPB and boot[27:38] == bytes(11) and boot[38] == 0x29,
                         "parameter block")
            bad += check(boot[43:62] == b"FREEDOS-092FAT12   " and boot[62:64] == b"\x00\x20",
                         "label, type, load segment")
            bad += check(boot[484:505] == b"Boot errorIPL     SYS" and boot[505:510] == bytes(5)
                         and boot[510:] == b"\x55\xAA", "message, file name, signature")
            for fat in (1, 10):
                bad += check(raw[fat * 512:fat * 512 + 3] == b"\xF0\xFF\xFF", "FAT at %d" % fat)
            bad += check(boots(img, d), "qemu boots the floppy to IPL.SYS's marker")
            # The checker's result as mtools puts it there reads back.
            for text, want in ((b"12\r\n", "12"), (b"-1\r\n", "9999")):
                src = os.path.join(d, "FDCREG.SYS")
                open(src, "wb").write(text)
                subprocess.run(["mcopy", "-o", "-i", img, src, "::FDCREG.SYS"], env=env, check=True)
                got = run(writer, "read", img, text=True).stdout.strip()
                bad += check(got == want, "FDCREG.SYS %r read as %r" % (text, got))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
