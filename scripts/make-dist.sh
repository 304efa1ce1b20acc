#!/usr/bin/env bash
# Gathers the shipped modules and the stand-in host into dist/.
set -euo pipefail
cd "$(dirname "$0")/.."

modules=(VELK_TORVANE_RPM.gau Quon.Oil.gau k.throttle.gau k.mixture.gau)
rm -rf dist
mkdir -p dist
for m in "${modules[@]}"; do cp "build/modules/$m" dist/; done
cp build/host/gaugehost.exe dist/
cp scripts/gaugehost-wrapper.sh dist/gaugehost
chmod +x dist/gaugehost
