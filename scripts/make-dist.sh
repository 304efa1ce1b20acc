#!/usr/bin/env bash
# make-dist.sh [BUILD_FOLDER [DIST_FOLDER]]: build/ and dist/ of the source tree by default.
# Gathers the shipped modules and the stand-in host into DIST_FOLDER: the MinGW-built modules at
# the top, the same modules built in the Windows compiler's ABI (clang, lld-link) in msvc-abi/
# when the build made them. The folder is put together beside and then moved into place, so a
# failure leaves the previous one as it was.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
dist=$(realpath -m "${2:-$root/dist}")

modules=(VELK_TORVANE_RPM.gau Quon.Oil.gau k.throttle.gau k.mixture.gau)
next=$dist.next
rm -rf "$next"
mkdir -p "$next"
for m in "${modules[@]}"; do cp "$build/modules/$m" "$next/"; done
if grep -q '^GAUGE_MSVC_ABI_MODULES:BOOL=ON$' "$build/CMakeCache.txt"; then
  mkdir -p "$next/msvc-abi"
  for m in "${modules[@]}"; do cp "$build/msvc-abi/modules/$m" "$next/msvc-abi/"; done
fi
# The wrapper runs the gaugehost.exe beside it under Wine, through the runner beside it, in a
# prefix of the user's own: nothing in dist/ names the build tree, so dist/ may be copied anywhere.
cp "$build/host/gaugehost.exe" "$build/host/gaugehost-gif-writer" "$next/"
cp "$root/cmake/wine-run.sh" "$next/wine-run.sh"
sed 's/@GAUGEHOST_[A-Z_]*@//g' "$root/host/gaugehost.sh.in" >"$next/gaugehost"
chmod +x "$next/gaugehost"
rm -rf "$dist"
mv "$next" "$dist"
