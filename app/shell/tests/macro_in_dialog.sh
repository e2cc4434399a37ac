#!/usr/bin/env bash
# macro_in_dialog.sh BIN OUT: a macro with DSP 表示 runs the sample CSV export through the
# macro runner, the engine hands the job to the main program, and its progress dialog shows
# it. A watcher in the same Wine prefix checks the dialog's texts, keeps its pictures and
# answers the end message; then Python's csv reads the CSV back against the sample records
# and PIL opens the pictures. Exit code 0 when the macro ended with 0 and all of that held.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
bin=$1
. "$here/sample_prefix.sh"
sample_prefix macro_in_dialog "$bin" "${2:-}" macro_watch.exe pictures
cp -f "$here/data/dsp_csv.mcr" "$out/macros/"
set +e
(cd "$out/program" && timeout --kill-after=10 150 "$root/tools/wine-run" --prefix "$prefix" \
   "$bin/macro_watch.exe" "$winout\\program\\ZelkMCR.EXE" 'C:\VelmoraSamples\macros\dsp_csv.mcr' \
   "$winout\\pictures") 2>/dev/null | tr -d '\r' | iconv -c -f CP932 -t UTF-8 | tee "$out/watch.log"
rc=${PIPESTATUS[0]}
set -e
echo "macro_in_dialog: watcher and macro ended with $rc"
[ "$rc" -eq 0 ] || exit 1

/usr/bin/python3 - "$root" "$out" "$here" <<'PY'
import os, sys
from PIL import Image
root, out = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from sample_check import csv_is_sample
csv_path = os.path.join(out, "results", "fd-custmast.csv")
if not csv_is_sample(root, csv_path):
    sys.exit(1)
for line in open(os.path.join(out, "pictures", "pictures.txt")):
    name, w, h = line.split()
    img = Image.open(os.path.join(out, "pictures", name))
    lo, hi = img.convert("L").getextrema()
    if img.size != (int(w), int(h)) or lo == hi:
        print("%s: %s, extrema %s" % (name, img.size, (lo, hi)))
        sys.exit(1)
    print("%s: %dx%d" % (name, img.size[0], img.size[1]))
PY
