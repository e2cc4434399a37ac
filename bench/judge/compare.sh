#!/bin/sh
# Makes corpus images (mkfs.fat 1.44 MB and 720 KB, hformat 1.44 MB, an IBM 2HD label disk from
# tools/mkimage; disktype reads its D88 file, having no raw form of a mixed track 0), judges each through the simulated drive with judge_corpus and runs disktype
# on the same raw bytes, in the same run; prints both times and their ratio.
#   bench/judge/compare.sh BUILD_DIR [ROUNDS]
set -eu
build=$1
rounds=${2:-20}
src=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkfs.fat -C -M 0xF0 f144.img 1440 >/dev/null
mkfs.fat -C -M 0xF9 f720.img 720 >/dev/null
# hformat keeps its current volume in $HOME/.hcwd: this run's own folder.
head -c 1474560 /dev/zero > hfs.img && HOME="$dir" hformat -l Bench hfs.img >/dev/null
python3 "$src/tools/mkimage" -e 'geometry 2hd1440; data f144.img' f144.d88
python3 "$src/tools/mkimage" -e 'geometry 2dd720; data f720.img' f720.d88
python3 "$src/tools/mkimage" -e 'geometry 2hd1440; data hfs.img' hfs.d88
python3 "$src/tools/mkimage" -e 'media 2hd; track 0-76 0-1 mfm n=1 count=26; track 0 0 fm n=0 count=26; sector 0 1 1 at=1 text=DR1' ibm.d88
"$build/bin/judge_corpus" "$dir" "$rounds" f144.d88 f720.d88 hfs.d88 ibm.d88
python3 - "$build/bin/judge_corpus" "$dir" "$rounds" <<'PY'
import statistics, subprocess, sys, time
exe, folder, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
for d88, raw in (("f144.d88", "f144.img"), ("f720.d88", "f720.img"), ("hfs.d88", "hfs.img"),
                 ("ibm.d88", "ibm.d88")):
    ours, theirs = [], []
    for _ in range(rounds):
        t = time.perf_counter(); subprocess.run([exe, folder, "1", d88], cwd=folder, check=True,
                                                 stdout=subprocess.DEVNULL); ours.append(time.perf_counter() - t)
        t = time.perf_counter(); subprocess.run(["disktype", raw], cwd=folder, check=True,
                                                 stdout=subprocess.DEVNULL); theirs.append(time.perf_counter() - t)
    a, b = statistics.median(ours), statistics.median(theirs)
    print("%-10s judge %.2f ms  disktype %.2f ms  ratio %.2f" % (d88, a * 1e3, b * 1e3, a / b))
PY
