#!/usr/bin/env bash
# Measures `record` on the shipped flight (panels/preview.txt, then the shipped aircraft's
# panel.cfg, flying panels/flight.txt at 5 frames a second), as an animated PNG and as a GIF: the time the command takes, the size of the
# file written, and the peak temporary space, the most that the output's folder held beside the
# finished file while it ran (looked at every 10 ms: the partial output, and any other file or
# folder the recording made there).
# bench-record.sh [GAUGEHOST] [RUNS]: dist/gaugehost (after ./build.sh) by default, 3 runs each;
# the best time and the largest peak are shown. BENCH_RECORD_KINDS="png" measures one kind.
set -euo pipefail
cd "$(dirname "$0")/.."

gaugehost=$(realpath "${1:-dist/gaugehost}")
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The bytes under folder $1, the file $2 left out.
held() { { find "$1" -mindepth 1 ! -path "$2" -printf '%s\n' 2>/dev/null || true; } | awk '{ s += $1 } END { print s + 0 }'; }

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')," \
  "load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-12s %-6s %10s %14s %16s\n' panel output seconds "file (bytes)" "peak temp (bytes)"
for panel in panels/preview.txt panels/sim/Aircraft/Trainer/Panel/panel.cfg; do
for kind in ${BENCH_RECORD_KINDS:-png gif}; do
  best="" peak=0 size=0
  for ((run = 0; run < runs; run++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    out=$work/out/flight.$kind
    start=$(date +%s.%N)
    "$gaugehost" record "$panel" --profile panels/flight.txt --fps 5 --out "$out" >/dev/null &
    command=$!
    while kill -0 "$command" 2>/dev/null; do
      now=$(held "$work/out" "$out")
      [ "$now" -gt "$peak" ] && peak=$now
      sleep 0.01
    done
    wait "$command"
    seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    best=$(awk -v a="${best:-$seconds}" -v b="$seconds" 'BEGIN { print (b < a ? b : a) }')
    size=$(stat -c %s "$out")
    left=$(held "$work/out" "$out")
    [ "$left" = 0 ] || echo "flight.$kind: $left bytes left beside the file" >&2
  done
  printf '%-12s %-6s %10.2f %14d %16d\n' "$(basename "$panel")" "$kind" "$best" "$size" "$peak"
done
done
