#!/usr/bin/env bash
# record_check.sh MODULE_DIR WORK_DIR -- GAUGEHOST...
# Records a short profile at 4 frames a second and takes the animation apart with apngdis (a
# run of equal frames is one image shown longer: each image counts for its delay in frames).
# Passes when it holds 13 frames of the panel's size and frame k equals, pixel for pixel and in
# alpha, what `gaugehost panel` draws at the profile's state at k/4 seconds (written out below,
# worked out by hand from the keyframes). With --zoom 2 the recording holds the same frames with
# every pixel a 2 x 2 block, and `panel --zoom 3` draws the panel in 3 x 3 blocks.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../support/gaugehost_check.sh"
start_check "$@"

rpm_and_throttle_panel "set 135=3000" "set 128=500" >panel.txt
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
  rpm_and_throttle_panel "set 135=$rpm" "set 128=$throttle" >"panel-$k.txt"
  "${gaugehost[@]}" panel "panel-$k.txt" --out "panel-$k.png" >/dev/null &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || { echo "gaugehost panel failed" >&2; fail=1; }; done
[ "$fail" = 0 ] || exit 1

# Every picture as a PAM file with its alpha, each written by a command of its own, so a
# pngtopam that fails stops the script here (a process substitution's failure would not).
for k in "${!expected[@]}"; do
  pngtopam -alphapam "${frames[$k]}" >"frame-$k.pam"
  pngtopam -alphapam "panel-$k.png" >"panel-$k.pam"
done
# "WIDTH HEIGHT" from a PAM file's header; nothing when the file is no PAM.
size() { sed -n '/^ENDHDR$/q; s/^\(WIDTH\|HEIGHT\) \([0-9]*\)$/\2/p' "$1" | tr '\n' ' '; }
frame_size=$(size frame-0.pam)
[[ "$frame_size" =~ ^[0-9]+\ [0-9]+\ $ ]] || { echo "frame 0 (${frames[0]}) reads as no PAM picture" >&2; exit 1; }
[ "$frame_size" = "$(size panel-0.pam)" ] ||
  { echo "frame size $frame_size, panel $(size panel-0.pam)" >&2; exit 1; }
for k in "${!expected[@]}"; do
  if ! cmp -s "frame-$k.pam" "panel-$k.pam"; then
    echo "frame $k (${frames[$k]}) differs from the panel at 135, 128 = ${expected[$k]}" >&2
    fail=1
  fi
done
[ "$fail" = 0 ] || exit 1

# --zoom: the same frames (and the panel) in blocks of copies, alpha and all.
"${gaugehost[@]}" record panel.txt --profile profile.txt --fps 4 --zoom 2 --out zoomed.png >zoomed.log
grep -qF "(13 frames of $(size panel-0.pam | awk '{ print $1 * 2 " x " $2 * 2 }') pixels, 4 a second)" zoomed.log ||
  { echo "record --zoom 2 said: $(cat zoomed.log)" >&2; exit 1; }

take_apart zoomed.png zoomed-image
[ "${#frames[@]}" = "${#expected[@]}" ] || { echo "--zoom 2: ${#frames[@]} frames" >&2; exit 1; }
for k in "${!expected[@]}"; do
  pngtopam -alphapam "${frames[$k]}" >"zoomed-$k.pam"
  pamenlarge 2 "panel-$k.pam" >"panel-$k-2x.pam"
  cmp -s "zoomed-$k.pam" "panel-$k-2x.pam" ||
    { echo "--zoom 2: frame $k is not the panel in 2 x 2 blocks" >&2; fail=1; }
done
"${gaugehost[@]}" panel panel-0.txt --zoom 3 --out panel-0-3x.png >/dev/null
pngtopam -alphapam panel-0-3x.png >panel-0-3x.pam
pamenlarge 3 panel-0.pam >panel-0-3x-expected.pam
cmp -s panel-0-3x.pam panel-0-3x-expected.pam ||
  { echo "panel --zoom 3 is not the panel in 3 x 3 blocks" >&2; fail=1; }
exit $fail
