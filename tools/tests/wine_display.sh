#!/usr/bin/env bash
# wine_display.sh ROOT OUT: the virtual display of a Wine prefix lives as long as the prefix is
# in use. In a prefix of its own (OUT/wineprefix): two programs run at once share one display,
# the one that ends first leaves it to the other, and the display ends by itself once the last
# has gone; a later program gets a display again, and tools/wine-run --stop ends the prefix's
# programs and display before the prefix is removed. Waits are on processes' exits, bounded.
set -euo pipefail
root=$1
dir=$2
[ -n "$dir" ] || { echo "wine_display: no folder given" >&2; exit 2; }
run=$root/tools/wine-run
"$run" --prefix "$dir/wineprefix" --stop 2>/dev/null || true
rm -rf -- "$dir"
mkdir -p "$dir"
out=$(cd "$dir" && pwd)
prefix=$out/wineprefix
hold=$out/hold
said=$out/said
mkfifo "$hold" "$said"
trap '"$run" --prefix "$prefix" --stop; rm -rf -- "$out"' EXIT

fail() { echo "wine_display: $*"; exit 1; }

# ended PID SECONDS: whether process PID ends within SECONDS (or has ended).
ended() {
  python3 - "$1" "$2" <<'PY'
import os, select, sys
try:
    fd = os.pidfd_open(int(sys.argv[1]))
except ProcessLookupError:
    sys.exit(0)
p = select.poll()
p.register(fd, select.POLLIN)
sys.exit(0 if p.poll(int(sys.argv[2]) * 1000) else 1)
PY
}

# alive PID: whether process PID runs (a process that has ended but is not yet reaped does not).
alive() { ! ended "$1" 0; }

# display: the prefix's display file as "N XVFB KEEPER", empty when it has none.
display() { cat "$prefix/.velmora-display" 2>/dev/null || true; }

# waiting ARGS...: cmd /c ARGS in the prefix in the background, reading the fifo hold (which
# fd 7 writes) and writing to the fifo said (which fd 6 reads); its first line is in line.
waiting() {
  (cd "$out" && "$run" --prefix "$prefix" cmd /c "$@" < "$hold" > "$said" 2>>"$out/background.log") &
  pid=$!
  exec 7>"$hold" 6<"$said"
  read -r -t 300 line <&6 || fail "the program in the background did not start"
  line=${line%$'\r'}
}

# One program waits on the fifo while a second runs and ends.
waiting 'echo first %DISPLAY%& set /p x='
first=$pid
[ "${line%% *}" = first ] || fail "the first program said '$line'"
second=$(cd "$out" && "$run" --prefix "$prefix" cmd /c 'echo second %DISPLAY%& exit 5' | tr -d '\r') &&
  fail "the second program's exit code was lost"
read -r n xvfb keeper <<<"$(display)"
[ -n "${keeper:-}" ] || fail "no display recorded for the prefix"
[ "$second" = "second :$n" ] || fail "the second program ran on '$second', not on :$n"
alive "$xvfb" && [ -e "/tmp/.X11-unix/X$n" ] ||
  fail "the display :$n ended while the first program still ran"
[ "$(display)" = "$n $xvfb $keeper" ] || fail "the display changed under the first program"

[ "$line" = "first :$n" ] || fail "the first program ran on '$line', not on :$n"
echo ok >&7
exec 7>&- 6<&-
wait "$first" || fail "the first program failed"
ended "$keeper" 60 || fail "the display :$n outlived the prefix's programs"
! alive "$xvfb" || fail "Xvfb $xvfb of :$n is still running"
[ -z "$(display)" ] || fail "the prefix still names a display: $(display)"
echo "wine_display: shared display :$n ended with the prefix's last program"

# A later program gets a display again; --stop waits for a program that does not end (at
# most 30 s), ends it and the display, and returns once both have gone.
waiting 'echo %DISPLAY%& set /p x='
stuck=$pid
read -r n xvfb keeper <<<"$(display)"
[ -n "${keeper:-}" ] && alive "$xvfb" && [ "$line" = ":$n" ] ||
  fail "a later program ran on '$line', not on a display of the prefix"
"$run" --prefix "$prefix" --stop || fail "--stop failed"
! alive "$xvfb" && ! alive "$keeper" || fail "the display :$n outlived --stop"
[ ! -e "/tmp/.X11-unix/X$n" ] || fail "the socket of :$n outlived --stop"
[ -z "$(display)" ] || fail "the prefix still names a display after --stop"
ended "$stuck" 30 || fail "the program left running was not ended by --stop"
exec 7>&- 6<&-
echo "wine_display: --stop ended :$n and the program left running"
