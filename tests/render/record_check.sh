#!/usr/bin/env bash
# record_check.sh MODULE_DIR WORK_DIR -- GAUGEHOST...
# Records a short profile at 4 frames a second and takes the animation apart with apngdis (a
# run of equal frames is one image shown longer: each image counts for its delay in frames).
# Passes when it holds 13 frames of the panel's size and frame k equals, pixel for pixel and in
# alpha, what `gaugehost panel` draws at the profile's state at k/4 seconds (written out below,
# worked out by hand from the keyframes).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/gaugehost_check.sh"
start_check "$@"

rpm_and_throttle_panel "set 135=3000" "set 128=500" >panel.txt
# 135 from 0 to 1000 in the first second, then held; 128 from 0 to 16384 over two seconds;
# nothing moves in the third.
printf '%s\n' "# test flight" "0 135=0 128=0" "1 135=1000" "2 128=16384" "3 135=1000" >profile.txt
expected=(  # k: token 135, token 128
  "0 0" "250 2048" "500 4096" "750 6144" "1000 8192" "1000 10240" "1000 12288" "1000 14336"
  "1000 16384" "1000 16384" "1000 16384" "1000 16384" "1000 16384")

"${gaugehost[@]}" record panel.txt --profile profile.txt --fps 4 --out flight.png >record.log
apngdis flight.png image >/dev/null

frames=()
for delay in image*.txt; do
  image=${delay%.txt}.png
  slots=$(sed -n 's|^delay=\([0-9]*\)/\([0-9]*\)$|\1 \2|p' "$delay" | awk '{ printf "%d", $1 * 4 / $2 + 0.5 }')
  for ((i = 0; i < slots; i++)); do frames+=("$image"); done
done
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
exit $fail
