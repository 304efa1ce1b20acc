#!/usr/bin/env bash
# Configures the cross build (once; later calls only refresh it).
# configure.sh [BUILD_FOLDER [CMAKE_ARGS...]]: build/ by default.
# When the configure step stops on a tool that is missing or unfit, its one line
# ("configure: ... comes with the Debian package ...") is all that is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ $# -gt 0 ] && shift
# The toolchain is chosen once, when the folder is first configured.
toolchain=()
[ -f "$build/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake)
if ! log=$(cmake -S . -B "$build" "${toolchain[@]}" "$@" 2>&1 >/dev/null); then
  if grep -q '^configure: ' <<<"$log"; then
    grep '^configure: ' <<<"$log" >&2
  else
    printf '%s\n' "$log" >&2
  fi
  exit 1
fi
[ -z "$log" ] || printf '%s\n' "$log" >&2
