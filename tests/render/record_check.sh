#!/usr/bin/env bash
# record_check.sh MODULE_DIR WORK_DIR -- GAUGEHOST...
# Records a short profile at 4 frames a second and takes the animation apart with apngdis (a
# run of equal frames is one image shown longer: each image counts for its delay in frames).
# Passes when it holds 13 frames of the panel's size and frame k equals, pixel for pixel and in
# alpha, what `gaugehost panel` draws at the profile's state at k/4 seconds (written out below,
# worked out by hand from the keyframes). With --zoom 2 the recording holds the same frames with
# every pixel a 2 x 2 block, and `panel --zoom 3` draws the panel in 3 x 3 blocks.
set -euo pipefail
modules=$1
work=$2
shift 3
gaugehost=("$@")
rm -rf "$work"
mkdir -p "$work"
cd "$work"

panel() {
  printf '%s\n' "$modules/VELK_TORVANE_RPM.gau VELK_TORVANE_RPM 0 0" \
    "$modules/k.throttle.gau k.throttle 310 100" "set 154=65536" "$@"
}
panel "set 135=3000" "set 128=500" >panel.txt
# 135 from 0 to 1000 in the first second, then held; 128 from 0 to 16384 over two seconds;
# nothing moves in the third.
printf '%s\n' "# test flight" "0 135=0 128=0" "1 135=1000" "2 128=16384" "3 135=1000" >profile.txt
expected=(  # k: token 135, token 128
  "0 0" "250 2048" "500 4096" "750 6144" "1000 8192" "1000 10240" "1000 12288" "1000 14336"
  "1000 16384" "1000 16384" "1000 16384" "1000 16384" "1000 16384")

# The animation's frames, one image name a frame, into the array frames: apngdis takes it apart
# into PREFIX01.png, ... and PREFIX01.txt with each image's delay.
take_apart() {
  apngdis "$1" "$2" >/dev/null
  frames=()
  local delay slots i
  for delay in "$2"*.txt; do
    slots=$(sed -n 's|^delay=\([0-9]*\)/\([0-9]*\)$|\1 \2|p' "$delay" | awk '{ printf "%d", $1 * 4 / $2 + 0.5 }')
    for ((i = 0; i < slots; i++)); do frames+=("${delay%.txt}.png"); done
  done
}
"${gaugehost[@]}" record panel.txt --profile profile.txt --fps 4 --out flight.png >record.log
take_apart flight.png image
fail=0
if [ "${#frames[@]}" != "${#expected[@]}" ]; then
  echo "the animation holds ${#frames[@]} frames, expected ${#expected[@]}" >&2
  exit 1
fi

pids=()
for k in "${!expected[@]}"; do
  read -r rpm throttle <<<"${expected[$k]}"
  panel "set 135=$rpm" "set 128=$throttle" >"panel-$k.txt"
  "${gaugehost[@]}" panel "panel-$k.txt" --out "panel-$k.png" >/dev/null &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || { echo "gaugehost panel failed" >&2; fail=1; }; done
[ "$fail" = 0 ] || exit 1

size() { pngtopam -alphapam "$1" | head -c 64 | sed -n 's/^\(WIDTH\|HEIGHT\) //p' | tr '\n' ' '; }
[ "$(size "${frames[0]}")" = "$(size panel-0.png)" ] ||
  { echo "frame size $(size "${frames[0]}"), panel $(size panel-0.png)" >&2; exit 1; }
for k in "${!expected[@]}"; do
  if ! cmp -s <(pngtopam -alphapam "${frames[$k]}") <(pngtopam -alphapam "panel-$k.png"); then
    echo "frame $k (${frames[$k]}) differs from the panel at 135, 128 = ${expected[$k]}" >&2
    fail=1
  fi
done
[ "$fail" = 0 ] || exit 1

# --zoom: the same frames (and the panel) in blocks of copies, alpha and all.
"${gaugehost[@]}" record panel.txt --profile profile.txt --fps 4 --zoom 2 --out zoomed.png >zoomed.log
grep -qF "(13 frames of $(size panel-0.png | awk '{ print $1 * 2 " x " $2 * 2 }') pixels, 4 a second)" zoomed.log ||
  { echo "record --zoom 2 said: $(cat zoomed.log)" >&2; exit 1; }

take_apart zoomed.png zoomed-image
[ "${#frames[@]}" = "${#expected[@]}" ] || { echo "--zoom 2: ${#frames[@]} frames" >&2; exit 1; }
for k in "${!expected[@]}"; do
  cmp -s <(pngtopam -alphapam "${frames[$k]}") <(pngtopam -alphapam "panel-$k.png" | pamenlarge 2) ||
    { echo "--zoom 2: frame $k is not the panel in 2 x 2 blocks" >&2; fail=1; }
done
"${gaugehost[@]}" panel panel-0.txt --zoom 3 --out panel-0-3x.png >/dev/null
cmp -s <(pngtopam -alphapam panel-0-3x.png) <(pngtopam -alphapam panel-0.png | pamenlarge 3) ||
  { echo "panel --zoom 3 is not the panel in 3 x 3 blocks" >&2; fail=1; }
exit $fail
