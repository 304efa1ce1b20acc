#!/usr/bin/env bash
# check-reproducible.sh SOURCE_DIR FIRST_BUILD_DIR SCRATCH_DIR MSVC_ABI(ON|OFF) TARGET...
# Builds the modules a second time from clean, in another folder, and compares them byte for
# byte with the first build: no time stamps and no build paths may reach a module. With
# MSVC_ABI ON the one second build folder also builds the module set in the Windows compiler's
# ABI (its sub-build in msvc-abi/), and both sets are compared.
set -euo pipefail
source_dir=$1 first=$2 scratch=$3 msvc_abi=$4
shift 4
targets=("$@")
sets=(modules)
if [ "$msvc_abi" = ON ]; then
  targets+=(msvc_abi_modules)
  sets+=(msvc-abi/modules)
fi
rm -rf "$scratch"
cmake -S "$source_dir" -B "$scratch" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-i686.cmake" \
  -DGAUGE_MSVC_ABI_MODULES="$msvc_abi" >/dev/null
# The four processors ctest gives this test.
cmake --build "$scratch" -j4 --target "${targets[@]}" >/dev/null
status=0
for set in "${sets[@]}"; do
  count=0
  for m in "$scratch/$set"/*.gau; do
    count=$((count + 1))
    if cmp -s "$m" "$first/$set/$(basename "$m")"; then
      echo "$set/$(basename "$m"): identical"
    else
      echo "$set/$(basename "$m"): differs between two clean builds" >&2
      status=1
    fi
  done
  [ "$count" -gt 0 ] || { echo "$set: the second build made no modules" >&2; status=1; }
done
rm -rf "$scratch"
exit $status
