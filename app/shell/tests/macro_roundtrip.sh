#!/usr/bin/env bash
# macro_roundtrip.sh BIN OUT: every job of macro_roundtrip_win's table twice over the sample
# media, in one Wine prefix: its blocks straight through the engine's ConvertDLL (UtilityDLL
# for a utility) over one copy of the media, and as the macro the macro writer makes of the
# same blocks, run by ZelkMCR, over another. Each PC file must come out the same (a workbook,
# a database and a dBASE file, which carry their creation time, the same through xlrd,
# mdb-export and dbfread), and so must the media images.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
bin=$1
. "$here/sample_prefix.sh"
sample_prefix macro_roundtrip "$bin" "${2:-}" macro_roundtrip_win.exe results/direct/list results/macro/list \
  results/direct/lflist results/macro/lflist
cp -f "$bin/macro_roundtrip_win.exe" "$out/program/"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
for side in direct macro; do
  mkdir -p "$out/media-$side"
  cp -f "$out/media/ibmdisk.d88" "$out/media/rerarid.d88" "$out/media/libdisk.d88" "$out/media/ptos.hdd" \
    "$out/media-$side/"
  printf '[fd0]\r\nletter = A\r\nimage = %s\r\n[fd1]\r\nletter = B\r\nimage = %s\r\n[fd2]\r\nletter = C\r\nimage = %s\r\n[hd0]\r\nimage = %s\r\n' \
    "$(winpath "$out/media-$side/ibmdisk.d88")" "$(winpath "$out/media-$side/rerarid.d88")" \
    "$(winpath "$out/media-$side/libdisk.d88")" "$(winpath "$out/media-$side/ptos.hdd")" \
    > "$out/media-$side/rawfdd.ini"
done
# The communication data: the records of PTOS CUSTMAST as one PC file; the field file of
# DUEDATES with its date flagged for the year-2000 jobs.
/usr/bin/python3 - "$root" "$out/macros/custmast.dat" "$out/macros/duedates.fld" <<'PY'
import importlib.machinery, importlib.util, os, struct, sys
root, dest, fld = sys.argv[1], sys.argv[2], sys.argv[3]
with open(fld, "wb") as f:
    f.write(b"V30" + struct.pack("<h", 2))
    for name, attr, digits, ibmlen, pclen, y2k in (("CUSTNO", "SU", 6, 6, 7, 0), ("DUE", "NU", 6, 6, 6, 1)):
        f.write(name.encode("ascii").ljust(10, b" ") + attr.encode("ascii"))
        f.write(struct.pack("<HHbbhHB", digits, 0, 1, 1, ibmlen, pclen, y2k))
loader = importlib.machinery.SourceFileLoader("mkptos", os.path.join(root, "tools", "mkptos"))
spec = importlib.util.spec_from_loader("mkptos", loader)
mkptos = importlib.util.module_from_spec(spec)
loader.exec_module(mkptos)
with open(os.path.join(root, "samples", "ptos.desc"), encoding="utf-8") as f:
    text = f.read()
out, inside, reclen = b"", False, 0
for words in mkptos.statements(text):
    if words[0] == "file":
        opts = dict(w.split("=", 1) for w in words[2:] if "=" in w)
        inside = words[1] == "CUSTMAST" and opts.get("drive", "0") == "0"
        reclen = int(opts.get("reclen", "0"))
    elif words[0] == "record" and inside:
        out += bytes(mkptos.record_bytes(reclen, words[1:]))
with open(dest, "wb") as f:
    f.write(out)
PY

run() { (cd "$out/program" && timeout --kill-after=10 120 "$root/tools/wine-run" --prefix "$prefix" "$@") 2>/dev/null | tr -d '\r' | iconv -c -f CP932 -t UTF-8; }
set +e
run macro_roundtrip_win.exe list > "$out/cases.txt"
run macro_roundtrip_win.exe write "$winout\\macros" 'C:\VelmoraSamples\results\macro' | tee "$out/write.log"
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || { echo "macro_roundtrip: the writer refused a job"; exit 1; }
RAWFDD_INI=$(winpath "$out/media-direct/rawfdd.ini") run macro_roundtrip_win.exe direct 'C:\VelmoraSamples\results\direct' | tee "$out/direct.log"
rc=${PIPESTATUS[0]}
failed=0
[ "$rc" -eq 0 ] || { echo "macro_roundtrip: a job failed through ConvertDLL"; failed=1; }
while read -r name file; do
  RAWFDD_INI=$(winpath "$out/media-macro/rawfdd.ini") run ZelkMCR.EXE "$winout\\macros\\$name.mcr" > "$out/$name.log"
  rc=${PIPESTATUS[0]}
  echo "$name: ZelkMCR $(grep '^result' "$out/$name.log")"
  [ "$rc" -eq 0 ] || failed=1
done < "$out/cases.txt"
set -e

/usr/bin/python3 "$here/macro_roundtrip_compare.py" "$out" || failed=1
[ "$failed" -eq 0 ] || { echo "macro_roundtrip: a difference (above)"; exit 1; }
echo "macro_roundtrip: every job gave the same through ConvertDLL and through its macro"
