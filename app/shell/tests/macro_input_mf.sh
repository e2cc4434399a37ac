#!/usr/bin/env bash
# macro_input_mf.sh BIN OUT: a macro asks for its PC file's name with ConvInput("MF"); the
# engine has the main program show the input box, a watcher in the same Wine prefix types a
# name holding a blank and presses OK, and the sample CSV export goes to that name. Python's
# csv reads it back against the sample records; the macro's own name stays unwritten.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
bin=$1
. "$here/sample_prefix.sh"
sample_prefix macro_input_mf "$bin" "${2:-}" macro_input_watch.exe
cp -f "$here/data/input_mf.mcr" "$out/macros/"
set +e
(cd "$out/program" && timeout --kill-after=10 150 "$root/tools/wine-run" --prefix "$prefix" \
   "$bin/macro_input_watch.exe" "$winout\\program\\ZelkMCR.EXE" 'C:\VelmoraSamples\macros\input_mf.mcr' \
   'C:\VelmoraSamples\results\typed name.csv') 2>/dev/null | tr -d '\r' | iconv -c -f CP932 -t UTF-8 | tee "$out/watch.log"
rc=${PIPESTATUS[0]}
set -e
echo "macro_input_mf: watcher and macro ended with $rc"
[ "$rc" -eq 0 ] || exit 1

/usr/bin/python3 - "$root" "$out" "$here" <<'PY'
import os, sys
root, out = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from sample_check import csv_is_sample
typed = os.path.join(out, "results", "typed name.csv")
if os.path.exists(os.path.join(out, "results", "fd-custmast.csv")):
    print("fd-custmast.csv written: the typed name was not taken")
    sys.exit(1)
if not csv_is_sample(root, typed):
    sys.exit(1)
PY
