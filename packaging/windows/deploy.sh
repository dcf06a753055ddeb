#!/usr/bin/env bash
# Lays out the Windows program as it is installed: the programs, every DLL
# they load (found from the import tables, recursively: there is no
# windeployqt for a cross build), Qt's Windows platform and style plugins,
# Qt's Czech texts, the README as text and the licence notes; and writes the
# installer's file lists beside it (OUT_DIR-lists).
#
#   deploy.sh OUT_DIR QT_PREFIX README.md NOTICE_DIR PROGRAM.exe...
#
# A DLL that is neither found in Qt, the mingw runtime nor the list of
# Windows' own DLLs stops the script: a program would not start without it.
set -euo pipefail
out=$1 qt=$2 readme=$3 notices=$4
shift 4
triple=x86_64-w64-mingw32
objdump=$triple-objdump
strip=$triple-strip

# Where the DLLs come from: Qt, the C++ runtime of the posix compiler, and
# winpthread.
libstdcxx=$($triple-g++-posix -print-file-name=libstdc++-6.dll)
search=("$qt/bin" "$(dirname "$libstdcxx")" "/usr/$triple/lib" "/usr/$triple/bin")

# Windows' own DLLs (and the API sets): never shipped.
system_dll='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|winmm|ws2_32|version|uxtheme|dwmapi|imm32|shlwapi|netapi32|userenv|mpr|wtsapi32|setupapi|d3d9|d3d11|d3d12|dxgi|dwrite|d2d1|msvcrt|opengl32|crypt32|bcrypt|authz|ntdll|shcore|secur32|winspool\.drv|rpcrt4|iphlpapi|dnsapi|cfgmgr32|powrprof|propsys|api-ms-win-.*|ext-ms-win-.*)(\.dll)?$'

rm -rf "$out"
mkdir -p "$out/platforms" "$out/styles" "$out/translations"

for program in "$@"; do
  cp "$program" "$out/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$out/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"
# Plugins are found beside the program; the translations by this file.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$out/qt.conf"
# Qt's standard buttons in Czech (Debian's qt6-translations-l10n).
cp /usr/share/qt6/translations/qtbase_cs.qm "$out/translations/"

find_dll() {  # name: its path in the search folders, any case of letters
  local dir hit
  for dir in "${search[@]}"; do
    [ -d "$dir" ] || continue
    hit=$(find "$dir" -maxdepth 1 -iname "$1" -print -quit)
    if [ -n "$hit" ]; then
      echo "$hit"
      return 0
    fi
  done
  return 1
}

declare -A seen=()
queue=()
for f in "$out"/*.exe "$out"/platforms/*.dll "$out"/styles/*.dll; do queue+=("$f"); done
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [ -n "${seen[$key]:-}" ] && continue
    seen[$key]=1
    if path=$(find_dll "$dll"); then
      cp "$path" "$out/"
      queue+=("$out/$(basename "$path")")
    elif [[ ! $key =~ $system_dll ]]; then
      echo "deploy: $(basename "$file") needs $dll, which is nowhere to be found" >&2
      exit 1
    fi
  done < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done

# Debug information stays in the build; the installed files are lean.
find "$out" -iname '*.exe' -o -iname '*.dll' | while read -r f; do
  "$strip" --strip-unneeded "$f"
done

# Texts for Notepad: CR LF. The README's Markdown reads as plain text.
sed 's/$/\r/' "$readme" >"$out/README.txt"
for notice in "$notices"/*.txt; do
  sed 's/\r$//; s/$/\r/' "$notice" >"$out/$(basename "$notice")"
done
sed 's/$/\r/' /usr/share/common-licenses/LGPL-3 >"$out/LGPL-3.txt"
sed 's/$/\r/' /usr/share/common-licenses/GPL-3 >"$out/GPL-3.txt"

# The installer's lists, beside the folder: what to install, and what to
# remove again (files, then the folders, deepest first).
lists=$out-lists
rm -rf "$lists"
mkdir -p "$lists"
(
  cd "$out"
  find . -type f | sed 's|^\./||' | LC_ALL=C sort >"$lists/files.lst"
  dirs=$(find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort)
  for dir in $dirs; do
    echo "CreateDirectory \"\$INSTDIR\\${dir//\//\\}\"" >>"$lists/install-files.nsh"
  done
  while read -r f; do
    win=${f//\//\\}
    echo "File \"/oname=\$INSTDIR\\$win\" \"$out/$f\"" >>"$lists/install-files.nsh"
    echo "Delete \"\$INSTDIR\\$win\"" >>"$lists/uninstall-files.nsh"
  done <"$lists/files.lst"
  for dir in $(echo "$dirs" | LC_ALL=C sort -r); do
    echo "RMDir \"\$INSTDIR\\${dir//\//\\}\"" >>"$lists/uninstall-files.nsh"
  done
  # Kilobytes, for "Programs and Features".
  echo "!define DEPLOY_SIZE_KB $(du -sk . | cut -f1)" >"$lists/size.nsh"
)
