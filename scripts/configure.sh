#!/usr/bin/env bash
# Configures the cross build in build/ (once; later calls only refresh it).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
