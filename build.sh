#!/usr/bin/env bash
# Builds every gauge module into dist/ with the stand-in host, then shows the modules working.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/configure.sh
cmake --build build -j"$(nproc)"
./scripts/make-dist.sh
# The Wine prefix that dist/gaugehost runs in is made on its first use, which takes several
# seconds: made here, so that the first window on a new machine opens as fast as later ones.
dist/gaugehost --help >/dev/null
./scripts/main-job.sh
