#!/usr/bin/env bash
# Builds every gauge module into dist/ with the stand-in host, then shows the modules working.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/configure.sh
cmake --build build -j"$(nproc)"
./scripts/make-dist.sh
./scripts/main-job.sh
