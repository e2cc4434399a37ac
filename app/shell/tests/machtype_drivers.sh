#!/usr/bin/env bash
# machtype_drivers.sh BIN OUT [SHOTS]: the machine-type screen of Zelk32's options page under
# each floppy driver tools/wine-install sets up (std, nec, fj, zq:7), in a Wine prefix of its
# own. Per driver: Cancel, after a changed entry (and type), leaves the registry export of the
# product key's Config and of the floppy driver service, and ZQLIB.INI, byte for byte as they
# were; OK with a chosen entry writes Config (read from a `regedit /E` export), the generic
# driver's machine type into ZQLIB.INI (configparser) and, for zqflpy.sys, FDCType; Zelk32
# shows its end message and ends by itself; a new process then binds the library the driver
# kind names. Under zq:7 the floppy-controller type screen (138) is saved as SHOTS/fdctype-138.png.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
bin=$1
. "$here/sample_prefix.sh"
sample_prefix machtype_drivers "$bin" "${2:-}" machtype_watch.exe
shots=${3:-$out}
mkdir -p "$shots"
for f in machtype_watch.exe machtype_bind_probe.exe; do
  [ -f "$bin/$f" ] || { echo "machtype_drivers: $bin/$f is missing" >&2; exit 1; }
done
cp -f "$bin/machtype_bind_probe.exe" "$root/app/shell/screens/fixtures/KisyuMst.txt" \
  "$root/app/shell/screens/fixtures/Kisyu.txt" "$out/program/"
win=$(find "$prefix/drive_c" -maxdepth 1 -iname windows | head -n1)
ini=$win/zqlib.ini
check="/usr/bin/python3 $here/machtype_check.py"

wine() { (cd "$out/program" && timeout --kill-after=10 120 "$root/tools/wine-run" --prefix "$prefix" "$@"); }
# The product key's Config and the floppy driver service, as regedit exports them.
export_keys() {
  wine regedit /E "$(printf 'Z:%s' "$out/$1-config.reg" | tr / '\\')" 'HKEY_LOCAL_MACHINE\Software\Velmora 32A\Config' >/dev/null 2>&1
  wine regedit /E "$(printf 'Z:%s' "$out/$1-service.reg" | tr / '\\')" 'HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Flpydisk' >/dev/null 2>&1
}
watch() {
  local rc
  set +e
  wine "$bin/machtype_watch.exe" "$winout\\program\\Zelk32.exe" "$@" 2>/dev/null | tr -d '\r' |
    iconv -c -f CP932 -t UTF-8 | tee -a "$out/watch.log"
  rc=${PIPESTATUS[0]}
  set -e
  [ "$rc" -eq 0 ] || { echo "machtype_drivers: watcher ended with $rc"; exit 1; }
}

# driver, entry and type given on Cancel, entry and type given on OK, what OK writes, the
# library bound after it.
run() {
  local driver=$1 cancel_entry=$2 cancel_box=$3 entry=$4 box=$5 want=$6 lib=$7 shot=${8:-}
  echo "== driver $driver"
  rm -f "$ini"
  "$root/tools/wine-install" --prefix "$prefix" --bin "$bin" --dest "$out/program" --driver "$driver" >/dev/null
  # The generic driver left a machine type behind: the box shows it.
  [ "$driver" = std ] && printf '[PC_TYPE_15]\r\nOmachineType=3\r\n[PC_TYPE_14]\r\nOmachineType=3\r\n' > "$ini"
  [ "$driver" = zq:7 ] && [ ! -f "$ini" ] && { echo "machtype_drivers: wine-install wrote no zqlib.ini"; exit 1; }
  [ -f "$ini" ] && cp "$ini" "$out/before.ini" || rm -f "$out/before.ini"
  export_keys before
  if [ -n "$shot" ]; then watch "$cancel_entry" "$cancel_box" cancel "$(printf 'Z:%s' "$shot" | tr / '\\')"
  else watch "$cancel_entry" "$cancel_box" cancel; fi
  export_keys cancelled
  $check same "$out/before-config.reg" "$out/cancelled-config.reg"
  $check same "$out/before-service.reg" "$out/cancelled-service.reg"
  if [ -f "$out/before.ini" ]; then $check same "$out/before.ini" "$ini"
  else [ ! -f "$ini" ] || { echo "Cancel wrote $ini"; exit 1; }; fi
  watch "$entry" "$box" ok
  export_keys after
  $check values "$out/after-config.reg" "$out/after-service.reg" "$ini" $want
  local bound
  bound=$(wine machtype_bind_probe.exe 2>/dev/null | tr -d '\r')
  echo "new process: $bound"
  [ "$bound" = "bound $lib" ] || { echo "machtype_drivers: want bound $lib"; exit 1; }
}

: > "$out/watch.log"
# Wine reports Windows 7, whose rows are the dedicated driver and communication data only.
# The generic driver with a type left in ZQLIB.INI: the type changed on the same entry.
run std comm 4 dedicated 5 \
  "Machine=専用ドライバを使用する DriverName= Series=PCAT Dll=4 MTYPE=0 通信ONLY=0 ini=5 FDCType=-" 4
# The NEC and Fujitsu drivers show no box; communication data keeps their library.
run nec comm - comm - \
  "Machine=通信データのみ DriverName= Series=PCAT Dll=2 MTYPE=0 通信ONLY=1 ini=- FDCType=-" 2
run fj comm - comm - \
  "Machine=通信データのみ DriverName= Series=PCAT Dll=3 MTYPE=0 通信ONLY=1 ini=- FDCType=-" 3
# zqflpy.sys: the type goes into the service key and ZQLIB.INI.
run zq:7 comm 9 dedicated 12 \
  "Machine=専用ドライバを使用する DriverName= Series=PCAT Dll=4 MTYPE=0 通信ONLY=0 ini=12 FDCType=12" 4 \
  "$shots/fdctype-138.png"
echo "machtype_drivers: every driver passed"
