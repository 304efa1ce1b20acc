#!/usr/bin/env bash
# What the sandbox costs a command's start (a benchmark, not a test): `render` of k.throttle.gau
# and the first window of panels/preview.txt (from the command's start until its window is
# shown, on an X server of its own), each in the sandbox and without it
# (--unsandboxed-module-code, whose programs share the prefix's warm Wine server). Each figure is
# the median and the best of RUNS runs, in seconds.
# bench-start.sh [RUNS]: 9 runs by default, after ./build.sh (dist/gaugehost).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
[ -x dist/gaugehost ] || { echo "bench-start: run ./build.sh first (dist/gaugehost)" >&2; exit 1; }
source tests/support/own_display.sh
work=$(mktemp -d)
trap 'stop_own_display; rm -rf "$work"' EXIT
start_own_display || { echo "bench-start: no free X display" >&2; exit 1; }

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f\n", b - a }'; }

# render OPTION...: the seconds of one render.
render() {
  local start
  start=$(now)
  dist/gaugehost "$@" render dist/k.throttle.gau --out "$work/throttle.png" >/dev/null 2>&1
  since "$start"
}

# window OPTION...: the seconds from the command's start until its window is shown; then Escape.
window() {
  local start pid found
  start=$(now)
  WINE_RUN_DISPLAY=$DISPLAY dist/gaugehost "$@" window "$PWD/panels/preview.txt" >/dev/null 2>&1 &
  pid=$!
  shown() { found=$(xdotool search --onlyvisible --name '^preview\.txt' 2>/dev/null | head -n 1); [ -n "$found" ]; }
  until_true 60 shown || { echo "bench-start: no window" >&2; exit 1; }
  since "$start"
  xdotool key --window "$found" Escape
  wait "$pid" || true
}

# measure WHAT OPTION...: the median and the best of $runs, after one run that is not counted
# (it makes the prefix, or starts the shared server).
measure() {
  local what=$1 times
  shift
  "$what" "$@" >/dev/null
  times=$(for ((run = 0; run < runs; run++)); do "$what" "$@"; done | sort -n)
  printf '%s %s\n' "$(sed -n "$(((runs + 1) / 2))p" <<<"$times")" "$(head -n 1 <<<"$times")"
}

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')," \
  "load $(cut -d' ' -f1 /proc/loadavg); $runs runs each"
printf '%-14s %-12s %8s %8s\n' command sandbox median best
for what in render window; do
  read -r median best < <(measure "$what")
  printf '%-14s %-12s %8s %8s\n' "$what" sandboxed "$median" "$best"
  read -r median best < <(measure "$what" --unsandboxed-module-code)
  printf '%-14s %-12s %8s %8s\n' "$what" unsandboxed "$median" "$best"
done
