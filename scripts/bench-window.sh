#!/usr/bin/env bash
# The live panel's cost (a benchmark, not a test): gaugehost window on a panel file, on
# an X server of its own with a screen that holds the panel at 3x, playing panels/flight.txt at
# 1x and at 3x zoom, and with nothing moving. For each, the frames a second that the window ran
# and redrew, and the share of one core that the gaugehost processes (the supervising command
# and its worker, which runs the gauges and the window) used over the measured seconds, from
# their CPU times in /proc.
# bench-window.sh [SECONDS [PANEL]]: seconds measured in each case (default 20), after 3 to
# settle; the panel file (default panels/preview.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
measure=${1:-20}
panel=$(realpath "${2:-panels/preview.txt}")
pattern() { sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$1"; }  # the text as an extended regex
title=$(pattern "$(basename "$panel")")
source tests/support/own_display.sh
own_display_screen=2560x1600x24
trap stop_own_display EXIT
start_own_display || { echo "bench-window: no free X display" >&2; exit 1; }
[ -x dist/gaugehost ] || { echo "bench-window: run ./build.sh first (dist/gaugehost)" >&2; exit 1; }

ticks() {  # CPU time of the gaugehost.exe processes in clock ticks
  local total=0 pid
  for pid in $(pgrep -f "gaugehost\.exe.* window .*$(pattern "$panel")" || true); do
    read -r -a stat <"/proc/$pid/stat" 2>/dev/null || continue
    total=$((total + stat[13] + stat[14]))
  done
  echo "$total"
}

run() {  # run NAME ZOOM ARGS...: one window at ZOOM (1 to 4), measured
  local name=$1 zoom=$2
  shift 2
  local log
  log=$(mktemp)
  WINE_RUN_DISPLAY=$DISPLAY dist/gaugehost window "$panel" "$@" >"$log" 2>&1 &
  local pid=$!
  find_window() { window=$(xdotool search --name "^$title" 2>/dev/null | head -n 1); [ -n "$window" ]; }
  until_true 60 find_window || { echo "bench-window: no window" >&2; cat "$log" >&2; exit 1; }
  if [ "$zoom" != 1 ]; then
    local size
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
    zoomed() {
      [ "$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')" = "$((${size%x*} * zoom))x$((${size#*x} * zoom))" ]
    }
    xdotool key --window "$window" "$zoom"
    until_true 20 zoomed || { echo "bench-window: the window did not zoom to ${zoom}x" >&2; exit 1; }
  fi
  sleep 3
  local t0 c0 t1 c1
  t0=$(date +%s.%N)
  c0=$(ticks)
  sleep "$measure"
  t1=$(date +%s.%N)
  c1=$(ticks)
  xdotool key --window "$window" Escape
  wait "$pid"
  local hz
  hz=$(getconf CLK_TCK)
  local stats
  stats=$(grep '^window: ' "$log")
  awk -v name="$name" -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v stats="$stats" 'BEGIN {
    split(stats, f, " ");  # window: open S s, N frames run at up to R a second, D redrawn
    open = f[3]; frames = f[5]; redrawn = f[14];
    printf "%s: %.1f frames a second run, %.1f redrawn (over %.1f s open); %.1f %% of one core over %.1f s\n",
      name, frames / open, redrawn / open, open, 100 * c / hz / (t1 - t0), t1 - t0 }'
  rm -f "$log"
}

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load $(cut -d' ' -f1 /proc/loadavg)"
run "profile playing, 1x" 1 --profile panels/flight.txt
run "profile playing, 3x" 3 --profile panels/flight.txt
run "nothing moving" 1
