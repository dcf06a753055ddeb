#!/usr/bin/env bash
# The real rq30.exe under Wine on the X display tools/test-windows.sh runs,
# against the simulator it maps to COM1, driven from the keyboard as an
# operator would: the main window shows, "Soubor > Nový soubor" reads the
# live values and writes the log file through the system's save dialog, and
# the close box ends the program, which leaves its settings in the registry.
#   rq30_gui_wine_test.sh WINE RQ30.EXE FORGET_PTY_PARITY.EXE WORK_DIR
set -uo pipefail
wine=$1
exe=$2
forget=$3
work=$4
# The program must run from its own folder, with the DLLs and plugins it
# carries, not with those the build's tests borrow from Qt's cache.
unset WINEPATH WINEQT_PLUGIN_PATH

. "$(dirname "$0")/wine_script.sh"

rm -rf "$work"
mkdir -p "$work"
log=$work/mereni.txt
log_windows="Z:${log//\//\\}"

# No console window: the executable is a program of the Windows GUI subsystem.
if x86_64-w64-mingw32-objdump -p "$exe" | grep -q 'Subsystem.*(Windows GUI)'; then
  ok "rq30.exe is a GUI program"
else
  fail "rq30.exe is not a program of the Windows GUI subsystem"
fi

"$wine" reg delete 'HKCU\QelFW_K47' /f >/dev/null 2>&1
"$wine" "$forget" 1 || fail "COM1 did not open for the parity reset"

"$wine" "$exe" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!

main=$(window '^VTQ 45$')
if [ -z "$main" ]; then
  fail "the main window did not show"
  exit
fi
ok "the main window shows"

# Soubor > Nový soubor: a new measurement with the first live values, then
# the save dialog for its file.
xdotool windowfocus --sync "$main"
sleep 1
xdotool key --delay 200 alt+s n
dialog=$(window 'jako$')
if [ -z "$dialog" ]; then
  fail "the save dialog did not show"
  exit
fi
xdotool windowfocus --sync "$dialog"
sleep 1
xdotool key ctrl+a
xdotool type --delay 30 "$log_windows"
xdotool key Return
for _ in $(seq 100); do
  [ -s "$log" ] && break
  sleep 0.2
done
if [ -s "$log" ]; then
  ok "the log file is written"
  # The header (Windows-1250, CR LF) and the record of the live values: the
  # simulator's set point is 60.0.
  first=$(head -n 1 "$log" | iconv -f CP1250 -t UTF-8)
  case "$first" in
    "Začátek měření na regulátoru VTQ45"*$'\r') ok "header line in Windows-1250 with CR LF" ;;
    *) fail "header line: $(printf '%q' "$first")" ;;
  esac
  record=$(sed -n 4p "$log" | iconv -f CP1250 -t UTF-8)
  if [[ $record =~ ^-?[0-9]+,[0-9]{2}\;\ 60,00\;\ [0-9]+,[0-9]\;\ není\ porucha\; ]]; then
    ok "the record holds the controller's live values"
  else
    fail "record line: $(printf '%q' "$record")"
  fi
else
  fail "no log file at $log"
fi

# The close box (Alt+F4 reaches the window's close event).
xdotool windowfocus --sync "$main"
xdotool key alt+F4
for _ in $(seq 150); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
  fail "the program did not end on the close box"
  exit
fi
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] && ok "the program ended with status 0" || fail "exit status $status"

# The settings, in the registry of the prefix.
desktop=$("$wine" reg query 'HKCU\QelFW_K47\DESKTOP' 2>/dev/null | tr -d '\r')
grep -Eq 'Width[[:space:]]+REG_SZ[[:space:]]+[0-9]+$' <<<"$desktop" && ok "DESKTOP\\Width is stored" ||
  fail "DESKTOP\\Width not in the registry: $desktop"
graf=$("$wine" reg query 'HKCU\QelFW_K47\GRAF' 2>/dev/null | tr -d '\r')
grep -Eq 'POCET[[:space:]]+REG_SZ[[:space:]]+200$' <<<"$graf" && ok "GRAF\\POCET is stored" ||
  fail "GRAF\\POCET not in the registry: $graf"
