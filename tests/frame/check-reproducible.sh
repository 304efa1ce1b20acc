#!/usr/bin/env bash
# check-reproducible.sh SOURCE_DIR FIRST_MODULE_DIR SCRATCH_DIR TARGET...
# Builds the modules a second time from clean, in another folder, and compares them byte for
# byte with the first build: no time stamps and no build paths may reach a module.
set -euo pipefail
source_dir=$1 first=$2 scratch=$3
shift 3
rm -rf "$scratch"
cmake -S "$source_dir" -B "$scratch" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$scratch" -j4 --target "$@" >/dev/null  # the four processors ctest gives this test
status=0
for m in "$scratch"/modules/*.gau; do
  if cmp -s "$m" "$first/$(basename "$m")"; then
    echo "$(basename "$m"): identical"
  else
    echo "$(basename "$m"): differs between two clean builds" >&2
    status=1
  fi
done
rm -rf "$scratch"
exit $status
