#!/usr/bin/env bash
# Gathers the shipped modules and the stand-in host into dist/.
set -euo pipefail
cd "$(dirname "$0")/.."

modules=(VELK_TORVANE_RPM.gau Quon.Oil.gau k.throttle.gau k.mixture.gau)
rm -rf dist
mkdir -p dist
for m in "${modules[@]}"; do cp "build/modules/$m" dist/; done
# The wrapper runs the gaugehost.exe beside it under Wine, in the build's prefix.
cp build/host/gaugehost.exe build/dist/gaugehost dist/
