#!/usr/bin/env bash
# The main job: the built modules, inspected and driven by the stand-in host.
set -euo pipefail
cd "$(dirname "$0")/.."

for m in dist/*.gau; do
  echo "== $m"
  dist/gaugehost inspect "$m" | head -n 12
  dist/gaugehost trace "$m" --set 135=2400 --set 154=65536 --set 147=5850 --set 148=15000 --set 128=8192 --set 130=12000
done
