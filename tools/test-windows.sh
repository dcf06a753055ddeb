#!/usr/bin/env bash
# Builds the whole program for 64-bit Windows with mingw-w64 against Qt
# built from Debian's own source, and tests it under Wine: the plain core
# (the Win32 serial port, the registry store, the Windows file calls, the
# version resource), rq30ctl.exe, the windows (offscreen) and the real
# rq30.exe on a virtual X display, all against the simulator on ptys, and
# the installer rq30-setup-VERSION.exe installed, run and removed silently.
#
#   tools/test-windows.sh
#
# Installs what it needs on Debian (as root or with sudo) and is quiet when
# all is there; builds Qt once into its cache (tools/build-qt-windows.sh,
# about 20 minutes on two cores) when it is missing. Everything else stays
# in build-windows/: the native simulator (native/), the Windows build with
# the installer and the program laid out as installed (win/, win/deploy/)
# and a private 64-bit Wine prefix (wineprefix/). Exits non-zero when a test
# fails.
#
# Wine's COM names are set in HKLM\Software\Wine\Ports, which Wine applies
# when its server starts: COM1 and COM2 go to two simulators, COM3..COM8 to
# a path that does not exist. Without an entry Wine would give COMn to the
# machine's real /dev/ttyS*; the script checks that its own mapping won
# before any test runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows

log() { echo "test-windows: [${SECONDS}s] $*"; }

# --- packages ----------------------------------------------------------------
packages=(cmake ninja-build g++ g++-mingw-w64-x86-64-posix mingw-w64-tools googletest wine wine64
          qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libcli11-dev nlohmann-json3-dev
          nsis xvfb xauth xdotool)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- Qt for Windows, built once -------------------------------------------------
qt=$(tools/build-qt-windows.sh | tail -n 1)
log "Qt for Windows: $qt"

# --- Wine, private, on a virtual display of its own ----------------------------
export WINEPREFIX=$out/wineprefix
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko: the program needs neither, and the prefix is made
# without asking to download either.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The programs of the Qt build load the Qt and C++ runtime DLLs from here
# (an installed program has them beside it).
gcc_dll_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
winpath() { echo "Z:${1//\//\\}"; }
export WINEPATH="$(winpath "$qt/bin");$(winpath "$gcc_dll_dir");$(winpath /usr/x86_64-w64-mingw32/lib)"
# Wine passes no QT_* variable of Linux on; WINEQT_* arrives as QT_*.
export WINEQT_PLUGIN_PATH="$(winpath "$qt/plugins")"
unset DISPLAY WAYLAND_DISPLAY  # until the script's own display runs
wine=$(command -v wine)
missing_port=$out/no-such-port  # never created

mkdir -p "$out"
map_port() {  # COMn target
  "$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$1" /t REG_SZ /d "$2" /f >/dev/null
}

sims=()
xvfb=
cleanup() {
  local status=$?
  for pid in "${sims[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # Leave no pty behind a COM name of the prefix.
  if [ -f "$WINEPREFIX/system.reg" ]; then
    map_port 1 "$missing_port" || true
    map_port 2 "$missing_port" || true
  fi
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  exit "$status"
}
trap cleanup EXIT

# The display for the real program's test; the window tests run offscreen.
# Every Wine process of the run, the server's desktop included, uses it.
rm -f "$out/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do
  [ -s "$out/display" ] && break
  sleep 0.1
done
[ -s "$out/display" ] || { log "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$out/display")"

# A server left over by an interrupted run of this prefix would hold it.
wineserver -k 2>/dev/null || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  log "creating the Wine prefix"
  "$wine" wineboot --init >/dev/null 2>&1
fi


# --- the simulator, built natively -------------------------------------------
log "building the simulator"
cmake -S . -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRQ30_WITH_QT=OFF -DRQ30_WITH_TESTS=OFF -DRQ30_WITH_BENCH=OFF -DRQ30_DIRS="link;sim" >/dev/null
build_quietly() {  # build folder, cmake --build arguments...
  local dir=$1
  shift
  if ! cmake --build "$dir" "$@" >"$dir/build.log" 2>&1; then
    cat "$dir/build.log"
    exit 1
  fi
  grep -A3 'warning:' "$dir/build.log" || true
}
build_quietly "$out/native" --target vtq45-sim

# Started in this shell (not in a command substitution) so that their ids
# stay known to the clean-up.
start_sim() {  # n [simulator options]: the simulator for COMn; its pty path goes to sim<n>.out
  local n=$1
  shift
  rm -f "$out/sim$n.out"
  "$out/native/sim/vtq45-sim" "$@" >"$out/sim$n.out" 2>"$out/sim$n.err" &
  sims+=($!)
}
pty_of() {  # n: the pty path, once the simulator serves it
  for _ in $(seq 50); do
    [ -s "$out/sim$1.out" ] && break
    sleep 0.1
  done
  head -n 1 "$out/sim$1.out"
}
# COM1 has a second controller at address 3, for the port dialog's scan.
start_sim 1 --address 0 --address 3
start_sim 2
pty1=$(pty_of 1)
pty2=$(pty_of 2)
[ -c "$pty1" ] && [ -c "$pty2" ] || { log "the simulator did not start"; exit 1; }

# --- COM names: set, then have Wine's next start apply them ------------------
map_port 1 "$pty1"
map_port 2 "$pty2"
for n in 3 4 5 6 7 8; do map_port "$n" "$missing_port"; done
timeout 60 wineserver -w || wineserver -k
# From here on one server serves the build and the tests, so that no test
# program pays Wine's start (GoogleTest's listing at build time allows 5 s).
wineserver -p >"$out/wineserver.log" 2>&1
"$wine" cmd /c exit >/dev/null 2>&1
expected=("$pty1" "$pty2" "$missing_port" "$missing_port" "$missing_port" "$missing_port"
          "$missing_port" "$missing_port")
for _ in $(seq 50); do
  wrong=0
  for n in 1 2 3 4 5 6 7 8; do
    [ "$(readlink "$WINEPREFIX/dosdevices/com$n" || true)" = "${expected[n - 1]}" ] || wrong=$n
  done
  [ "$wrong" -eq 0 ] && break
  sleep 0.2
done
if [ "$wrong" -ne 0 ]; then
  log "COM$wrong is not mapped as set: $(readlink "$WINEPREFIX/dosdevices/com$wrong" || echo none)"
  exit 1
fi
log "COM1 -> $pty1, COM2 -> $pty2, COM3..COM8 -> nothing"

# --- the Windows build and its tests ----------------------------------------
log "building for Windows"
toolchain=$root/cmake/mingw-w64-qt.cmake
# A folder configured with another toolchain (the core-only build of old)
# cannot be reconfigured: start it afresh.
if [ -f "$out/win/CMakeCache.txt" ] &&
   ! grep -qx "CMAKE_TOOLCHAIN_FILE:UNINITIALIZED=$toolchain\|CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" \
        "$out/win/CMakeCache.txt"; then
  rm -rf "$out/win"
fi
cmake -S . -B "$out/win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DRQ30_QT_PREFIX="$qt" \
  -DGTest_DIR="$root/cmake/gtest-source" \
  -DRQ30_WITH_QT=ON -DRQ30_WITH_BENCH=OFF \
  -DRQ30_DIRS="common;link;paramset;cli;chart;port;params;records;app;wintest" >/dev/null
build_quietly "$out/win"
setup=$(ls "$out"/win/rq30-setup-*.exe)
log "rq30.exe with its DLLs: $(du -sh --apparent-size "$out/win/deploy" | cut -f1)," \
    "installer $(basename "$setup"): $(du -h --apparent-size "$setup" | cut -f1)"

log "testing under Wine"
status=0
ctest --test-dir "$out/win" --output-on-failure -j "$(nproc)" >"$out/ctest.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$out/ctest.log"
else
  grep -E 'tests passed|Total Test time' "$out/ctest.log"
fi
# The time-outs as Wine measured them.
grep -h '^measured:' "$out/win/Testing/Temporary/LastTest.log" | sort -u || true
log "done"
exit "$status"
