#!/usr/bin/env bash
# Builds gaugehost_bench and runs it under Wine: the cost per call of every value callback,
# mouse function and gauge routine of the four modules against empty functions of the same
# shape, and the cost of drawing one frame of the panel in panels/preview.txt.
# bench.sh [BUILD_FOLDER]: build/ by default (configured as build.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
if [ "$build" = build ]; then
  ./scripts/configure.sh
elif [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
fi
cmake --build "$build" --target gaugehost_bench -j"$(nproc)" >/dev/null

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
cmake/wine-run.sh "$build/wineprefix" "$build/bench/gaugehost_bench.exe" "$build/modules" panels/preview.txt
