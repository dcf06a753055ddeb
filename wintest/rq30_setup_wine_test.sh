#!/usr/bin/env bash
# The installer under Wine, silently (/S), as an administrator deploys it:
# it installs the program, its Start-menu entry and its "Programs and
# Features" entry; the installed rq30.exe starts on the X display and ends on
# its close box; the silent uninstall then removes every file, the entries
# and the folder, and leaves the operator's settings and files alone.
#   rq30_setup_wine_test.sh WINE RQ30-SETUP.EXE FORGET_PTY_PARITY.EXE WORK_DIR
set -uo pipefail
wine=$1
setup=$2
forget=$3
work=$4
# The program must run from its own folder, with the DLLs and plugins it
# carries, not with those the build's tests borrow from Qt's cache.
unset WINEPATH WINEQT_PLUGIN_PATH

. "$(dirname "$0")/wine_script.sh"

[ -f "$setup" ] || { fail "no installer at $setup"; exit; }
rm -rf "$work"
mkdir -p "$work"

drive_c=$WINEPREFIX/drive_c
dir=$drive_c/Program\ Files/RQ-30
menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/RQ-30
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\RQ-30'

# An earlier, interrupted run may have left an installation behind.
if [ -f "$dir/uninstall.exe" ]; then
  "$wine" "$dir/uninstall.exe" /S "_?=C:\\Program Files\\RQ-30" >/dev/null 2>&1
fi
rm -rf "$dir" "$menu"
"$wine" reg delete "$uninstall_key" /f >/dev/null 2>&1
"$wine" reg delete 'HKCU\QelFW_K47' /f >/dev/null 2>&1

# --- install -------------------------------------------------------------------
"$wine" "$setup" /S
status=$?
check "the silent install exits 0 (got $status)" test "$status" -eq 0
for f in rq30.exe rq30ctl.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll \
         platforms/qwindows.dll styles/qwindowsvistastyle.dll translations/qtbase_cs.qm \
         qt.conf README.txt Qt-LGPL.txt LGPL-3.txt uninstall.exe; do
  check "installed: $f" test -f "$dir/$f"
done
check "README.txt has CR LF" grep -q $'\r$' "$dir/README.txt"
check "Start-menu entry" test -f "$menu/RQ-30.lnk"
entry=$("$wine" reg query "$uninstall_key" 2>/dev/null | tr -d '\r')
check "Programs and Features: name" grep -Eq 'DisplayName[[:space:]]+REG_SZ[[:space:]]+RQ-30$' <<<"$entry"
check "Programs and Features: uninstaller" grep -q 'UninstallString.*uninstall.exe' <<<"$entry"
check "Programs and Features: icon" grep -q 'DisplayIcon.*rq30.exe' <<<"$entry"
check "Programs and Features: version" grep -Eq 'DisplayVersion[[:space:]]+REG_SZ[[:space:]]+[0-9]' <<<"$entry"

# --- the installed program runs ------------------------------------------------
"$wine" "$forget" 1 || fail "COM1 did not open for the parity reset"
"$wine" "$dir/rq30.exe" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
main=$(window '^VTQ 45$')
if [ -n "$main" ]; then
  ok "the installed program shows its main window"
  sleep 1
  xdotool windowfocus --sync "$main"
  xdotool key alt+F4
fi
for _ in $(seq 150); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
  fail "the installed program did not end on its close box"
  kill "$pid"
fi
wait "$pid"
status=$?
pid=
check "the installed program ended with status 0 (got $status)" test "$status" -eq 0
check "the program stored its settings" "$wine" reg query 'HKCU\QelFW_K47\DESKTOP'
# An operator's file beside the program must survive the uninstall too.
echo "operator's notes" >"$dir/moje poznámky.txt"

# --- uninstall -----------------------------------------------------------------
# The uninstaller copies itself away and runs from there, so the caller
# returns at once: wait for the folder to go.
"$wine" "$dir/uninstall.exe" /S
for _ in $(seq 300); do
  [ -f "$dir/rq30.exe" ] || [ -f "$dir/uninstall.exe" ] || break
  sleep 0.2
done
sleep 1
left=$(cd "$dir" 2>/dev/null && find . -type f ! -name 'moje poznámky.txt' | sort)
check "the uninstall removed every installed file${left:+ (left: $left)}" test -z "$left"
check "the operator's own file stays" test -f "$dir/moje poznámky.txt"
check "the Start-menu folder is gone" test ! -e "$menu"
check "the Programs and Features entry is gone" \
  bash -c "! '$wine' reg query '$uninstall_key' >/dev/null 2>&1"
check "the operator's settings stay" "$wine" reg query 'HKCU\QelFW_K47\DESKTOP'
rm -rf "$dir"
