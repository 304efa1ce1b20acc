#!/usr/bin/env bash
# Builds everything and runs the whole suite under Wine against the built modules.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
./scripts/configure.sh
cmake --build build -j"$(nproc)"
# Two tests more than the cores: several tests mostly wait on Wine's desktop or an X server, and
# a core would idle beside them (on two cores, -j4 ran the suite in 117 to 125 s against 137 s
# at -j2, for the same CPU; see docs/tests.md).
ctest --test-dir build --output-on-failure -j"$(($(nproc) + 2))" --timeout 600
