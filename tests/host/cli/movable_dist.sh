#!/usr/bin/env bash
# movable_dist.sh SOURCE_DIR BUILD_DIR SCRATCH
# The dist/ folder that scripts/make-dist.sh makes, copied to another place, names no build
# folder and runs from a third folder in the per-user prefix: under ~/.cache, and under
# $XDG_CACHE_HOME when that is set, with neither GAUGEHOST_WINEPREFIX nor the build's prefix.
# Arguments reach gaugehost unchanged, even one that happens to name an existing file (a token
# number here), and the GIF writer shipped beside the program writes `record`'s GIF.
set -euo pipefail
source_dir=$1
build=$2
scratch=$3/movable_dist
prefix=$scratch/home/.cache/gaugehost/wineprefix
fail() {
  echo "$*" >&2
  exit 1
}
# The prefix's server would otherwise stay a minute after the last run.
stop_server() { [ ! -d "$prefix" ] || WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; }
trap stop_server EXIT
stop_server
rm -rf "$scratch" && mkdir -p "$scratch/home" "$scratch/xdg" "$scratch/work"
bash "$source_dir/scripts/make-dist.sh" "$build" "$scratch/dist" || fail "make-dist.sh failed"
cp -r "$scratch/dist" "$scratch/copy"
if grep -rlF -- "$build" "$scratch/copy/gaugehost" "$scratch/copy/wine-run.sh"; then
  fail "the launcher or its runner names the build folder $build"
fi
unset GAUGEHOST_WINEPREFIX GAUGEHOST_GIF_WRITER XDG_CACHE_HOME
cd "$scratch/work"
touch 135  # a file named like the token

out=$(HOME=$scratch/home ../copy/gaugehost sweep ../copy/VELK_TORVANE_RPM.gau \
  --token 135 --from 0 --to 3500 --steps 2 --set 154=65536 --out sheet.png)
grep -qx "step 2: set token 135 = 3500" <<<"$out" || fail "unexpected output: $out"
[ -s sheet.png ] || fail "no sheet.png"
[ -d "$prefix/drive_c" ] || fail "no prefix made in ~/.cache/gaugehost/wineprefix"

# $XDG_CACHE_HOME/gaugehost leads to the same prefix, so no second one is made; a run that
# looked under ~/.cache instead would make the missing home.
ln -s "$scratch/home/.cache/gaugehost" "$scratch/xdg/gaugehost"
printf '%s\n' "../copy/k.throttle.gau k.throttle 0 0" >panel.txt
printf '%s\n' "0 128=0" "1 128=16384" >profile.txt
out=$(HOME=$scratch/no-home XDG_CACHE_HOME=$scratch/xdg ../copy/gaugehost record panel.txt \
  --profile profile.txt --fps 2 --out flight.gif)
grep -qx "wrote flight.gif (3 frames of .* pixels, 2 a second)" <<<"$out" || fail "unexpected output: $out"
[ ! -e "$scratch/no-home" ] || fail "the run under XDG_CACHE_HOME made a prefix in ~/.cache"
[ "$(head -c 6 flight.gif)" = GIF89a ] || fail "flight.gif is no GIF"
