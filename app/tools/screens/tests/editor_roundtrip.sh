# Sourced by the editor round trips (fldedit_, mltedit_ and lfdiredit_roundtrip.sh, each run
# as SCRIPT BIN OUT). editor_roundtrip NAME BIN OUT sets root and bin and makes OUT a sample
# prefix (app/shell/tests/sample_prefix.sh: out, prefix and winout) watched by the editors'
# test program; NAME starts the messages. At the script's exit the prefix's Wine server is
# waited for, its display ended and the prefix (with tools/wine-run's lock) removed; OUT
# goes too when the script passed (a failed run keeps its macros, results and logs to read).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)
. "$root/app/shell/tests/sample_prefix.sh"

editor_roundtrip() {
  editor_name=$1
  bin=$2
  sample_prefix "$editor_name" "$bin" "${3:-}" tools_screens_ui_tests.exe
  trap 'editor_roundtrip_end $?' EXIT
}

editor_roundtrip_end() {
  sample_prefix_end "$prefix"
  if [ -n "${out:-}" ] && [ -d "$out" ]; then
    rm -rf -- "$out/wineprefix" "$out/wineprefix.lock"
    [ "$1" -ne 0 ] || rm -rf -- "$out"
  fi
}

# editor_test FILTER SECONDS: the editors' gtest FILTER in the prefix (the caller's variables
# given before the call reach it), its log in OUT/editor.log and its verdict lines shown;
# fails unless the test passed.
editor_test() {
  local filter=$1 seconds=$2
  set +e
  timeout --kill-after=10 "$seconds" "$root/tools/wine-run" --prefix "$prefix" "$bin/tools_screens_ui_tests.exe" \
    --gtest_filter="$filter" 2>&1 | tr -d '\r' | tee "$out/editor.log" |
    grep -aE '^\[ +(OK|FAILED|SKIPPED) +\]|Failure|Expected|Which is|actual|exception'
  set -e
  grep -q "^\[       OK \] $filter " "$out/editor.log" ||
    { echo "$editor_name: the editor's test $filter did not pass"; return 1; }
}

# editor_macro NAME: the macro text on standard input as OUT/macros/NAME.mcr (CP932, CRLF).
editor_macro() {
  iconv -f UTF-8 -t CP932 > "$out/macros/$1.mcr"
  sed -i 's/$/\r/' "$out/macros/$1.mcr"
}

# editor_run_macro NAME [OPTION...]: the macro runner on C:\VelmoraSamples\macros\NAME.mcr
# with the OPTIONs, its output shown; fails unless it ended with 0.
editor_run_macro() {
  local name=$1 rc
  shift
  set +e
  (cd "$out/program" && timeout --kill-after=10 150 "$root/tools/wine-run" --prefix "$prefix" \
     "$out/program/ZelkMCR.EXE" "$@" "C:\\VelmoraSamples\\macros\\$name.mcr") 2>/dev/null |
    grep -av '^phase 3:' | tr -d '\r' | iconv -c -f CP932 -t UTF-8
  rc=${PIPESTATUS[0]}
  set -e
  echo "$editor_name: the macro $name ended with $rc"
  [ "$rc" -eq 0 ]
}

# editor_check: the Python on standard input run with root, out and check (the module of
# samples/macros/check-results) defined.
editor_check() {
  {
    cat <<'PY'
import importlib.machinery, importlib.util, os, sys
root, out = sys.argv[1], sys.argv[2]
path = os.path.join(root, "samples", "macros", "check-results")
loader = importlib.machinery.SourceFileLoader("check_results", path)
spec = importlib.util.spec_from_loader("check_results", loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)
PY
    cat
  } | /usr/bin/python3 - "$root" "$out"
}
