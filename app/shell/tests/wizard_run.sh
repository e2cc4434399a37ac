#!/usr/bin/env bash
# wizard_run.sh BIN OUT: the sample CSV export set up on Zelk32's page, its macro button, the
# wizard with a macro name holding blanks and "ﾃｽﾄする": the macro runner runs the macro the
# wizard wrote, in the same Wine prefix, and Python's csv reads the export back against the
# sample records. Then "確認する": the stub viewer, made the prefix's editor of .txt files,
# must be started on the macro and read it whole (its log, editor.log).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
bin=$1
. "$here/sample_prefix.sh"
sample_prefix wizard_run "$bin" "${2:-}" wizard_run_watch.exe
[ -f "$bin/stubs/stubview.exe" ] || { echo "wizard_run: $bin/stubs/stubview.exe is missing" >&2; exit 1; }
cp -f "$bin/stubs/stubview.exe" "$out/program/stub viewer.exe"
set +e
(cd "$out/program" && timeout --kill-after=10 200 "$root/tools/wine-run" --prefix "$prefix" \
   "$bin/wizard_run_watch.exe" "$winout\\program\\Zelk32.exe" 'C:\VelmoraSamples\macros\my job.mcr' \
   'C:\VelmoraSamples\results\wizard run.csv' 'C:\VelmoraSamples\program\stub viewer.exe' \
   'C:\VelmoraSamples\editor.log') 2>/dev/null | tr -d '\r' | iconv -c -f CP932 -t UTF-8 | tee "$out/watch.log"
rc=${PIPESTATUS[0]}
set -e
echo "wizard_run: watcher and macro ended with $rc"
[ "$rc" -eq 0 ] || exit 1

/usr/bin/python3 - "$root" "$out" "$here" <<'PY'
import os, sys
root, out = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from sample_check import csv_is_sample
result = os.path.join(out, "results", "wizard run.csv")
macros = os.path.join(out, "macros")
if not os.path.exists(os.path.join(macros, "my job.mcr")):
    print("my job.mcr: not written")
    sys.exit(1)
left = [n for n in os.listdir(macros) if n.startswith("mcw") or n.upper().endswith(".BAK")]
if left:
    print("left beside the macro: %s" % left)
    sys.exit(1)
if not csv_is_sample(root, result):
    sys.exit(1)
PY
