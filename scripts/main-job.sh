#!/usr/bin/env bash
# The main job: the stand-in host checks every built module (both sets), drives one through its lifecycle,
# and draws the four gauges on a panel, on the shipped aircraft's panel, and across their ranges (dist/preview/).
set -euo pipefail
cd "$(dirname "$0")/.."

shopt -s nullglob
for m in dist/*.gau dist/msvc-abi/*.gau; do
  dist/gaugehost inspect "$m" >/dev/null
  echo "$m: every record checks out"
done
echo "== the tachometer at 2400 RPM, driven through its lifecycle"
dist/gaugehost trace dist/VELK_TORVANE_RPM.gau --set 135=2400 --set 154=65536
scripts/preview.sh
echo "panel: dist/preview/panel.png"
echo "aircraft panel (panels/sim/Aircraft/Trainer/Panel/panel.cfg): dist/preview/aircraft-panel.png, flying: dist/preview/aircraft-flight.png"
