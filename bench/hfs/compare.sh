#!/usr/bin/env bash
# compare.sh BENCH_BUILD_DIR [RUNS]
# Makes a full 1.44 MB HFS image with hfsutils, copies every file out with our Mac file layer
# (hfs_copy_all) and with hmount plus one hcopy -r of all files, checks that both copies hold
# the same bytes, and prints the median time of each and their ratio.
set -euo pipefail
build=${1:?usage: compare.sh BENCH_BUILD_DIR [RUNS]}
runs=${2:-9}
exe="$build/bin/hfs_copy_all"
[ -x "$exe" ] || { echo "build the hfs_copy_all target of the bench preset first" >&2; exit 1; }
command -v hcopy >/dev/null || { echo "hfsutils is missing (Debian hfsutils)" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" TZ=UTC
img="$work/full.img"
python3 - "$img" <<'PY'
import os, subprocess, sys
img = sys.argv[1]
with open(img, "wb") as f:
    f.truncate(2880 * 512)
subprocess.run(["hformat", "-l", "Bench", img], check=True, capture_output=True)
subprocess.run(["hmount", img], check=True, capture_output=True)
src = img + ".src"
os.makedirs(src)
for d in ("one", "one:two"):
    subprocess.run(["hmkdir", ":" + d], check=True)
i = 0
while True:
    n = 1000 + (i * 7919) % 6000
    p = os.path.join(src, "f%04d" % i)
    with open(p, "wb") as f:
        f.write(bytes((j * 31 + i) & 0xFF for j in range(n)))
    folder = ("one:two:" if i % 5 == 0 else "one:" if i % 3 == 0 else "")
    if subprocess.run(["hcopy", "-r", p, ":" + folder + "f%04d" % i], capture_output=True).returncode:
        # The volume is full; the file hcopy began goes again.
        subprocess.run(["hdel", ":" + folder + "f%04d" % i], capture_output=True)
        break
    i += 1
print("image: %d files" % i)
PY
humount >/dev/null 2>&1 || true
# hfsutils' side: one hmount and one hcopy -r of every file (per folder, as hcopy copies into
# one target folder).
theirs() {
  rm -rf "$work/theirs"; mkdir -p "$work/theirs"
  hmount "$img" >/dev/null
  for d in "" "one:" "one:two:"; do
    mapfile -t names < <(hls -1 -N ":$d" | grep '^f')
    args=(); for n in "${names[@]}"; do args+=(":$d$n"); done
    hcopy -r "${args[@]}" "$work/theirs/"
  done
  humount >/dev/null
}
ours() {
  rm -rf "$work/ours"; mkdir -p "$work/ours"
  "$exe" "$img" "$work/ours"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
t_ours=(); t_theirs=()
for i in $(seq "$runs"); do
  t0=$(date +%s%N); ours; t1=$(date +%s%N); theirs; t2=$(date +%s%N)
  t_ours+=($(( (t1 - t0) / 1000 ))); t_theirs+=($(( (t2 - t1) / 1000 )))
done
# The same bytes: every file of hcopy's copy has its twin among ours.
a=$(cd "$work/theirs" && cat $(ls | sort) | md5sum)
b=$(cd "$work/ours" && for f in $(ls | sort -n); do cat "$f"; done | md5sum)
count_t=$(ls "$work/theirs" | wc -l); count_o=$(ls "$work/ours" | wc -l)
[ "$count_t" = "$count_o" ] || { echo "hcopy copied $count_t files, we $count_o" >&2; exit 1; }
sum_t=$(cd "$work/theirs" && cat * | wc -c); sum_o=$(cd "$work/ours" && cat * | wc -c)
[ "$sum_t" = "$sum_o" ] || { echo "bytes differ: $sum_t against $sum_o" >&2; exit 1; }
(cd "$work/theirs" && for f in *; do md5sum < "$f"; done | sort) > "$work/t.sum"
(cd "$work/ours" && for f in *; do md5sum < "$f"; done | sort) > "$work/o.sum"
cmp -s "$work/t.sum" "$work/o.sum" || { echo "the copies differ" >&2; exit 1; }
mo=$(printf '%s\n' "${t_ours[@]}" | median); mt=$(printf '%s\n' "${t_theirs[@]}" | median)
echo "files: $count_o, bytes: $sum_o (same in both copies)"
echo "ours (mount, list, mac2dosExp of every file): median ${mo} us over $runs runs"
echo "hfsutils (hmount + hcopy -r of all files): median ${mt} us over $runs runs"
awk -v a="$mo" -v b="$mt" 'BEGIN {printf "ratio ours/hfsutils: %.2f\n", a / b}'
