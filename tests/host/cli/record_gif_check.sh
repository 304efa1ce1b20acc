#!/usr/bin/env bash
# record_gif_check.sh MODULE_DIR WORK_DIR -- GAUGEHOST...
# Records a short profile as a GIF at several frame rates and reads it with gifsicle: the
# screen is the panel's size, the images' delays (hundredths of a second) add up to every frame
# (a run of equal frames is one image shown longer), and the first image, the whole panel,
# equals what `gaugehost panel` draws at the profile's first state, but for the quantising to
# 256 colours: a PSNR of 40 dB or more (netpbm's pnmpsnr, on luminance and both colour
# differences). Nothing but the GIF is left beside it; without the writer program, nothing at all.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../support/gaugehost_check.sh"
start_check "$@"

rpm_and_throttle_panel "set 135=0" "set 128=0" >panel.txt
# 135 from 0 to 1000 in the first second, then held; 128 from 0 to 16384 over two seconds;
# nothing moves in the third.
printf '%s\n' "0 135=0 128=0" "1 135=1000" "2 128=16384" "3 135=1000" >profile.txt
"${gaugehost[@]}" panel panel.txt --out panel.png >/dev/null
pngtopnm panel.png >panel.ppm
read -r width height < <(pnmfile panel.ppm | sed -n 's/.*, \([0-9]*\) by \([0-9]*\) .*/\1 \2/p')

# FPS and the frames of the profile's three seconds at that rate.
for entry in "4 13" "3 10" "10 31"; do
  read -r fps frames <<<"$entry"
  out=flight-$fps.gif
  "${gaugehost[@]}" record panel.txt --profile profile.txt --fps "$fps" --out "$out" >record.log ||
    fail "fps $fps: record failed"
  grep -qx "wrote $out ($frames frames of $width x $height pixels, $fps a second)" record.log ||
    fail "fps $fps: record said: $(cat record.log)"
  gifsicle --info "$out" >info.txt
  grep -q "logical screen ${width}x${height}" info.txt || fail "fps $fps: $(grep 'logical screen' info.txt)"
  grep -q "loop forever" info.txt || fail "fps $fps: the GIF does not loop"
  # Each image's delay, as gifsicle writes it ("delay 0.25s"), in hundredths.
  hundredths=$(sed -n 's/.*delay \([0-9.]*\)s.*/\1/p' info.txt | awk '{ s += $1 * 100 } END { printf "%d", s + 0.5 }')
  shown=$(awk -v h="$hundredths" -v f="$fps" 'BEGIN { printf "%d", h * f / 100 + 0.5 }')
  [ "$shown" = "$frames" ] || fail "fps $fps: the delays add up to $shown frames ($hundredths hundredths), expected $frames"
  grep -q "image #0 ${width}x${height}" info.txt || fail "fps $fps: the first image is not the whole panel"
  gifsicle "$out" '#0' | giftopnm >first.ppm
  psnr=$(pnmpsnr -machine first.ppm panel.ppm)
  awk -v p="$psnr" 'BEGIN { n = split(p, v, " "); for (i = 1; i <= n; i++) if (v[i] != "inf" && v[i] + 0 < 40) exit 1 }' ||
    fail "fps $fps: the first image differs from the panel (PSNR $psnr)"
done
# Without its writer: one line, and nothing written.
status=0
GAUGEHOST_GIF_WRITER=$work/absent "${gaugehost[@]}" record panel.txt --profile profile.txt --fps 4 \
  --out none.gif >/dev/null 2>err.txt || status=$?
[ "$status" = 1 ] || fail "without the writer: exit status $status"
[ "$(cat err.txt)" = "none.gif: cannot write: gaugehost-gif-writer is not installed ($work/absent: no such program)" ] ||
  fail "without the writer: stderr was: $(cat err.txt)"
[ ! -e none.gif ] || fail "without the writer: none.gif was written"
left=$(ls -A | grep -E '\.gif\.' || true)
[ -z "$left" ] || fail "left beside the GIFs: $left"
