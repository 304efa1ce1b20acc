#!/usr/bin/env bash
# Pictures of the built gauges, drawn by the stand-in host from dist/ as the host would draw
# them: dist/preview/panel.png, the four gauges on one panel (panels/preview.txt);
# dist/preview/flight.png, that panel flying panels/flight.txt as an animated PNG;
# dist/preview/aircraft-panel.png and aircraft-flight.png, the same for the shipped aircraft
# panel, as the host's panel file lays it out (checked first); and one
# contact sheet per gauge over the range of its variable. The host's traces go to
# dist/preview/preview.log. Run after dist/ is made (build.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."

host=dist/gaugehost
out=dist/preview
log=$out/preview.log
mkdir -p "$out"
: >"$log"

draw() {
  echo "== gaugehost $*" >>"$log"
  if ! "$host" "$@" >>"$log" 2>&1; then
    echo "preview: gaugehost $1 failed; see $log:" >&2
    tail -n 3 "$log" >&2
    exit 1
  fi
  tail -n 1 "$log"
}

draw panel panels/preview.txt --out "$out/panel.png"
# The shipped flight, engine start to shutdown, 5 frames a second.
draw record panels/preview.txt --profile panels/flight.txt --fps 5 --out "$out/flight.png"
# The shipped aircraft's panel.cfg, its modules the bench's own beside gaugehost.exe (the folder
# holds no Gauges folder), at the preview panel's cruise state, then flying the same profile.
aircraft=panels/sim/Aircraft/Trainer/Panel/panel.cfg
cruise=(--set 135=2100 --set 154=65536 --set 147=8190 --set 148=15000 --set 128=12000 --set 130=16384)
draw check "$aircraft"
draw panel "$aircraft" "${cruise[@]}" --out "$out/aircraft-panel.png"
draw record "$aircraft" --profile panels/flight.txt --fps 5 --out "$out/aircraft-flight.png"
# RPM 0 to 3500 in steps of 500, unscaled.
draw sweep dist/VELK_TORVANE_RPM.gau --token 135 --from 0 --to 3500 --steps 8 --set 154=65536 \
  --out "$out/VELK_TORVANE_RPM-sweep.png"
# Oil temperature 0 to 100 degrees C in steps of 10 (117 a degree), pressures held at 15000.
draw sweep dist/Quon.Oil.gau --token 147 --from 0 --to 11700 --steps 11 --set 148=15000 \
  --out "$out/Quon.Oil-sweep.png"
# Oil and fuel pressure together (token 148): oil 0 to 100 psi by 250 a psi, fuel 0 to 10 psi by 3000.
draw sweep dist/Quon.Oil.gau --token 148 --from 0 --to 30000 --steps 7 --set 147=8190 \
  --out "$out/Quon.Oil-pressure-sweep.png"
# The knobs from pulled out (0) to pushed in (16384).
draw sweep dist/k.throttle.gau --token 128 --from 0 --to 16384 --steps 9 --out "$out/k.throttle-sweep.png"
draw sweep dist/k.mixture.gau --token 130 --from 0 --to 16384 --steps 9 --out "$out/k.mixture-sweep.png"
