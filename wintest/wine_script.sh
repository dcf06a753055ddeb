# What the scripts that drive Windows programs under Wine on an X display
# share: the verdict lines, the count of failures that becomes the exit
# status, and the end that never leaves the program behind. Sourced; the
# script sets `pid` to the program it started.
failures=0
pid=

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }
check() {  # what, command...
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then ok "$what"; else fail "$what"; fi
}
finish() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  [ "$failures" -eq 0 ]
  exit
}
trap finish EXIT

window() {  # title pattern: the id of the visible window, waiting up to 60 s
  timeout 60 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

[ -n "${DISPLAY:-}" ] || { fail "no X display (DISPLAY is not set)"; exit; }
