#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (mingw-w64) from Debian's own source package
# of the Qt the Linux build uses, once, into a cache outside the work tree:
#
#   tools/build-qt-windows.sh            # into /var/cache/rq30/qt-<version>-mingw
#   RQ30_QT_CACHE=/some/dir tools/build-qt-windows.sh
#
# Nothing is downloaded but Debian's source package (apt-get source); no
# prebuilt Qt is used. The cache is complete when its stamp file, written
# last, names the same source version and options as this script: then the
# script returns at once. An interrupted build goes on where it stopped on
# the next run (its build folder is kept until the install is complete).
#
# Installs what it needs on Debian (as root or with sudo), including a
# deb-src entry for the suites the machine already uses. Prints the path of
# the finished Qt as its last line.
set -euo pipefail

log() { echo "build-qt-windows: [${SECONDS}s] $*" >&2; }
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# The target Qt must be the version of the host Qt, whose moc, uic and rcc
# the cross build runs.
host_qt_version() {
  dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true
}
packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools cmake ninja-build qt6-base-dev
          qt6-base-dev-tools dpkg-dev xz-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

version=$(host_qt_version)                 # e.g. 6.4.2+dfsg-10
upstream=${version%%+*}                    # 6.4.2
upstream=${upstream%%-*}
cache=${RQ30_QT_CACHE:-/var/cache/rq30}
prefix=${RQ30_QT_PREFIX:-$cache/qt-$upstream-mingw}
work=$cache/qt-$upstream-mingw.work       # source and build folder, removed when done
stamp=$prefix/rq30-stamp.txt

# What is left out and why (README.md, "Windows"): OpenGL stays on (Qt 6.4's
# Windows platform plugin does not compile without it; opengl32.dll is then
# loaded at run time), tablet events off (Debian's source has no Wintab
# headers), and Qt's bundled copies of the third-party libraries, because the
# mingw sysroot has none.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=ON
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_doubleconversion=OFF
)
want_stamp() {
  echo "source: qt6-base $version"
  echo "compiler: $(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo none)"
  echo "options: ${options[*]}"
}

if [ -z "$version" ]; then
  log "qt6-base-dev is not installed"
  exit 1
fi
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(want_stamp)" ]; then
  echo "$prefix"
  exit 0
fi

# --- the cache folder, owned by whoever runs the build ----------------------
if ! mkdir -p "$work" 2>/dev/null || [ ! -w "$work" ]; then
  "${sudo[@]}" mkdir -p "$work" "$prefix"
  "${sudo[@]}" chown "$(id -u):$(id -g)" "$cache" "$work" "$prefix"
fi
mkdir -p "$prefix"
rm -f "$stamp"  # an older or partial Qt is incomplete from here on

# --- Debian's source ---------------------------------------------------------
# A deb-src entry for the suites the machine already uses; apt-get source
# needs one and a fresh machine has none.
have_source() {
  apt-cache showsrc qt6-base 2>/dev/null | grep -qx "Version: $version"
}
if ! have_source; then
  uris=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
         grep -v security | head -n 1)
  [ -n "$uris" ] || uris=http://deb.debian.org/debian
  log "adding deb-src for $uris"
  "${sudo[@]}" tee /etc/apt/sources.list.d/rq30-deb-src.sources >/dev/null <<EOF
Types: deb-src
URIs: $uris
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  "${sudo[@]}" apt-get update -qq
  have_source || { log "apt has no source of qt6-base $version"; exit 1; }
fi

src=$work/qtbase-everywhere-src-$upstream
if [ ! -f "$src/CMakeLists.txt" ]; then
  log "fetching the source of qt6-base $version"
  (cd "$work" && apt-get source --download-only -qq "qt6-base=$version" >/dev/null)
  # Debian's patches are for Linux; the upstream tarball is what is built.
  orig=$(ls "$work"/qt6-base_"${version%-*}".orig.tar.xz)
  tar -C "$work" -xJf "$orig"
fi

# --- build -------------------------------------------------------------------
toolchain=$prefix/rq30-mingw-build.cmake
cat >"$toolchain" <<'EOF'
# The toolchain this Qt was built with (Qt's qt.toolchain.cmake loads it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

build=$work/build
log "configuring"
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  "${options[@]}" >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log"; exit 1; }
log "building (about 20 minutes on two cores)"
cmake --build "$build" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; exit 1; }
log "installing into $prefix"
cmake --install "$build" >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log"; exit 1; }
[ -f "$prefix/bin/Qt6Widgets.dll" ] && [ -f "$prefix/plugins/platforms/qwindows.dll" ] ||
  { log "the install lacks Qt6Widgets.dll or qwindows.dll"; exit 1; }

rm -rf "$work"
want_stamp >"$stamp"
log "done: $(du -sh "$prefix" | cut -f1) in $prefix"
echo "$prefix"
