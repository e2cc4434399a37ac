# Sourced by the Wine scripts of these tests. sample_prefix NAME BIN OUT WATCHER [FOLDER...]
# makes OUT anew (macros, results, program/Data and the FOLDERs beneath it) with the sample
# media, the macros' field files and the programs of BIN, installs them in a Wine prefix of its
# own that sees OUT as C:\VelmoraSamples, and sets out (absolute), prefix and winout (OUT as a
# Windows path). NAME starts its messages; WATCHER is the test's own program in BIN. At the
# script's exit the prefix's programs are waited for and its display ended.
sample_prefix() {
  local name=$1 bin=$2 dir=$3 watcher=$4 f
  shift 4
  [ -n "$dir" ] || { echo "$name: no results folder given" >&2; exit 2; }
  # A run before this one may have left its prefix's server writing the registry out.
  [ -d "$dir/wineprefix" ] && sample_prefix_end "$dir/wineprefix"
  rm -rf -- "$dir"
  mkdir -p "$dir/macros" "$dir/results" "$dir/program/Data"
  for f in "$@"; do mkdir -p "$dir/$f"; done
  out=$(cd "$dir" && pwd)
  for f in ZelkMCR.EXE Zelk32.exe scriptapi.dll XFM.dll "$watcher"; do
    [ -f "$bin/$f" ] || { echo "$name: $bin/$f is missing" >&2; exit 1; }
  done
  "$root/samples/make-samples" "$out/media" >/dev/null
  "$root/samples/macros/make-fld" "$out/macros"
  cp -f "$bin"/*.dll "$bin/ZelkMCR.EXE" "$bin/Zelk32.exe" "$bin"/*.TBL "$out/program/"
  cp -f "$bin"/Access*.dat "$out/program/Data/" 2>/dev/null || true
  prefix=$out/wineprefix
  "$root/tools/wine-install" --prefix "$prefix" --bin "$bin" --dest "$out/program" \
    --fd0 "$out/media/ibmdisk.d88" --hd0 "$out/media/ptos.hdd" >/dev/null
  ln -sfn "$out" "$prefix/drive_c/VelmoraSamples"
  winout=$(printf 'Z:%s' "$out" | tr / '\\')
  trap 'sample_prefix_end "$prefix"' EXIT
}

# Waits (at most 30 s) for the programs of prefix $1 to end, ends what is left of them and the
# virtual display tools/wine-run started for the prefix.
sample_prefix_end() {
  "$root/tools/wine-run" --prefix "$1" --stop || true
}
