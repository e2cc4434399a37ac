#!/usr/bin/env bash
# compare.sh BENCH_BUILD_DIR [RUNS]
# Makes a full 1.44 MB HFS image with hfsutils, copies every file out with our Mac file layer
# (hfs_copy_all) three ways: the HFS library over the image file, the front end's image drive
# (the same volume as a .BIN) and a simulated floppy drive holding it, and with hmount plus one
# hcopy -r of all files in the same run; checks that every copy holds the same bytes, and
# prints the median time of each and the ratios.
set -euo pipefail
build=${1:?usage: compare.sh BENCH_BUILD_DIR [RUNS]}
runs=${2:-9}
exe="$build/bin/hfs_copy_all"
[ -x "$exe" ] || { echo "build the hfs_copy_all target of the bench preset first" >&2; exit 1; }
command -v hcopy >/dev/null || { echo "hfsutils is missing (Debian hfsutils)" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# hfsutils keep their current volume in $HOME/.hcwd: this run's own folder, as HOME.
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
src_dir=$(cd "$(dirname "$0")/../.." && pwd)
printf 'geometry 2hd1440\ndata %s\nfdtype 5\nmediacode 28\n' "$img" > "$work/bin.txt"
python3 "$src_dir/tools/mkimage" "$work/bin.txt" "$work/full.bin"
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
ours() {  # ours VIA: the copy goes to $work/ours-VIA
  local via=$1 in=$img
  [ "$via" = image ] && in="$work/full.bin"
  rm -rf "$work/ours-$via" "$work/ours-$via.sys"; mkdir -p "$work/ours-$via"
  "$exe" --via "$via" "$in" "$work/ours-$via" 2>"$work/ours-$via.err"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
vias=(library image floppy)
declare -A t_ours
t_theirs=()
for i in $(seq "$runs"); do
  for via in "${vias[@]}"; do
    t0=$(date +%s%N); ours "$via"; t1=$(date +%s%N)
    t_ours[$via]+="$(( (t1 - t0) / 1000 )) "
  done
  t1=$(date +%s%N); theirs; t2=$(date +%s%N)
  t_theirs+=($(( (t2 - t1) / 1000 )))
done
# The same bytes: every file of hcopy's copy has its twin among each of ours.
count_t=$(ls "$work/theirs" | wc -l)
sum_t=$(cd "$work/theirs" && cat * | wc -c)
(cd "$work/theirs" && for f in *; do md5sum < "$f"; done | sort) > "$work/t.sum"
for via in "${vias[@]}"; do
  d="$work/ours-$via"
  count_o=$(ls "$d" | wc -l)
  [ "$count_t" = "$count_o" ] || { echo "$via: hcopy copied $count_t files, we $count_o" >&2; exit 1; }
  (cd "$d" && for f in *; do md5sum < "$f"; done | sort) > "$work/o.sum"
  cmp -s "$work/t.sum" "$work/o.sum" || { echo "$via: the copies differ" >&2; exit 1; }
done
mt=$(printf '%s\n' "${t_theirs[@]}" | median)
echo "files: $count_t, bytes: $sum_t (same in every copy)"
echo "hfsutils (hmount + hcopy -r of all files): median ${mt} us over $runs runs"
for via in "${vias[@]}"; do
  mo=$(printf '%s\n' ${t_ours[$via]} | median)
  echo "ours via $via (mount, list, mac2dosExp of every file): median ${mo} us; $(cat "$work/ours-$via.err")"
  awk -v a="$mo" -v b="$mt" -v v="$via" 'BEGIN {printf "ratio ours via %s / hfsutils: %.2f\n", v, a / b}'
done
