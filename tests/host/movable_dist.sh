#!/usr/bin/env bash
# movable_dist.sh SOURCE_DIR BUILD_DIR SCRATCH
# A dist/ folder made as scripts/make-dist.sh makes it, copied to another place, runs from a
# third folder with its own per-user prefix; and arguments reach gaugehost unchanged, even one
# that happens to name an existing file (a token number here).
set -euo pipefail
source_dir=$1
build=$2
scratch=$3/movable_dist
rm -rf "$scratch" && mkdir -p "$scratch/copy" "$scratch/work"
cp "$build/host/gaugehost.exe" "$build/modules/VELK_TORVANE_RPM.gau" "$scratch/copy/"
cp "$source_dir/cmake/wine-run.sh" "$scratch/copy/wine-run.sh"
sed 's/@GAUGEHOST_[A-Z_]*@//g' "$source_dir/host/gaugehost.sh.in" >"$scratch/copy/gaugehost"
chmod +x "$scratch/copy/gaugehost"
if grep -q -- "$build" "$scratch/copy/gaugehost"; then
  echo "dist/gaugehost names the build tree" >&2
  exit 1
fi
cd "$scratch/work"
touch 135  # a file named like the token
# The build's prefix stands in for the per-user one, so the test needs no second Wine prefix.
out=$(GAUGEHOST_WINEPREFIX="$build/wineprefix" ../copy/gaugehost sweep ../copy/VELK_TORVANE_RPM.gau \
  --token 135 --from 0 --to 3500 --steps 2 --set 154=65536 --out sheet.png)
grep -qx "step 2: set token 135 = 3500" <<<"$out" || { echo "unexpected output: $out" >&2; exit 1; }
[ -s sheet.png ] || { echo "no sheet.png" >&2; exit 1; }
