#!/usr/bin/env bash
# Runs the built suite (build/, made by ./test.sh) once more as a user who is
# not root, as the program's users are: a serial line or a pty that only
# root could open again, or a file only root could write, fails here.
#   tools/test-as-user.sh [USER]    (as root; USER defaults to rq30test)
# The user is created when missing. The build tree is handed to the user for
# the run and given back to its owner afterwards; the source tree and the
# folders above it need only be readable.
set -euo pipefail
cd "$(dirname "$0")/.."
user=${1:-rq30test}
build=build
if [ "$(id -u)" -ne 0 ]; then
  echo "tools/test-as-user.sh: run as root (it creates the user)" >&2
  exit 2
fi
[ -d "$build" ] || { echo "tools/test-as-user.sh: no $build/; run ./test.sh first" >&2; exit 2; }
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"

# Every folder above the work tree must let the user pass (a checkout under
# /root does not); only the search bit is added, nothing is made readable.
dir=$PWD
while [ "$dir" != / ]; do
  runuser -u "$user" -- test -x "$dir" || chmod o+x "$dir"
  dir=$(dirname "$dir")
done
runuser -u "$user" -- test -r CMakeLists.txt || {
  echo "tools/test-as-user.sh: $user cannot read the source tree" >&2
  exit 2
}

owner=$(stat -c %u:%g "$build")
chown -R "$user:" "$build"
trap 'chown -R "$owner" "$build"' EXIT

runtime="$PWD/$build/runtime-$user"
rm -rf "$runtime"
runuser -u "$user" -- env -i PATH="$PATH" HOME="$(getent passwd "$user" | cut -d: -f6)" \
  LANG=C.UTF-8 USER="$user" XDG_RUNTIME_DIR="$runtime" \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash -c 'mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR" &&
           exec ctest --test-dir '"$build"' --output-on-failure -j "$(nproc)"'
