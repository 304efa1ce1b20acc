#!/usr/bin/env bash
# Builds gaugehost_bench and runs it under Wine against each module set: the cost per call of
# every value callback, mouse function and gauge routine of the four modules against empty
# functions of the same shape, and the cost of drawing one frame of the panel in
# panels/preview.txt. Prints one table with the MinGW-built set and the set built in the Windows
# compiler's ABI (clang, lld-link) side by side.
# bench.sh [BUILD_FOLDER]: build/ by default (configured as build.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
./scripts/configure.sh "$build"
cmake --build "$build" --target gaugehost_bench -j"$(nproc)" >/dev/null

sets=("$build/modules")
names=(MinGW)
if grep -q '^GAUGE_MSVC_ABI_MODULES:BOOL=ON$' "$build/CMakeCache.txt"; then
  cmake --build "$build" --target msvc_abi_modules -j"$(nproc)" >/dev/null
  sets+=("$build/msvc-abi/modules")
  names+=("clang, MSVC ABI")
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for i in "${!sets[@]}"; do
  cmake/wine-run.sh "$build/wineprefix" "$build/bench/gaugehost_bench.exe" "${sets[$i]}" \
    panels/preview.txt >"$out/$i"
done

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
# The sets' tables row by row: the call, then ns/call and ns over empty of each set.
header="| call |"
rule="|---|"
for name in "${names[@]}"; do
  header+=" $name ns/call | $name over empty |"
  rule+="---:|---:|"
done
echo "$header"
echo "$rule"
names_joined=$(IFS=$'\t'; echo "${names[*]}")
paste -d '\t' "$out"/* | awk -F '\t' -v names="$names_joined" '
  BEGIN { split(names, set, "\t") }
  $1 ~ /^\| call / || $1 ~ /^\|---/ { next }
  $1 ~ /^\|/ {
    split($1, first, "|"); row = "|" first[2] "|"
    for (f = 1; f <= NF; ++f) { split($f, cells, "|"); row = row cells[3] "|" cells[4] "|" }
    gsub(/  +/, " ", row); print row; next
  }
  { for (f = 1; f <= NF; ++f) print set[f] ": " $f }'
