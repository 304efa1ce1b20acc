#!/usr/bin/env bash
# token_warnings.sh MODULE_DIR WORK_DIR -- GAUGEHOST...
# The warnings for settings that no gauge reads, through the built gaugehost: a `set` line, a
# profile key, a --set option or a swept --token naming a token that none of the gauges read
# gives one line on stderr per token and file, at the first line naming it, and the verb goes
# on; a token the gauges read, whether through an element's variable or a module variable (the
# tachometer's scale, 154), gives none. Each case: a command, its exit status, its whole stderr.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../support/gaugehost_check.sh"
start_check "$@"

printf '%s\n' "$modules/k.throttle.gau k.throttle 0 0" "set 99999=5" "set 136=1" "set 128=8000" \
  "# the engine's RPM: no gauge here shows it" "set 135=2400" "set 99999=6" >throttle.txt
printf '%s\n' "$modules/VELK_TORVANE_RPM.gau VELK_TORVANE_RPM 0 0" "$modules/Quon.Oil.gau quon.oil 310 0" \
  "$modules/k.throttle.gau k.throttle 0 310" "$modules/k.mixture.gau k.mixture 80 310" \
  "set 135=2400" "set 154=65536" "set 147=8190" "set 148=15000" "set 128=12000" "set 130=16384" >four.txt
printf '%s\n' "# a flight" "0 128=0 136=4" "1 128=16384 135=300 136=5" "2 99999=1 154=65536" >flight.txt
printf '%s\n' "$modules/VELK_TORVANE_RPM.gau VELK_TORVANE_RPM 0 0" "set 135=2400" >rpm-alone.txt

panel_warnings="throttle.txt:2: warning: no gauge of the panel reads token 99999
throttle.txt:3: warning: no gauge of the panel reads token 136
throttle.txt:6: warning: no gauge of the panel reads token 135 (engine RPM)"
profile_warnings="flight.txt:2: warning: no gauge of the panel reads token 136
flight.txt:3: warning: no gauge of the panel reads token 135 (engine RPM)
flight.txt:4: warning: no gauge of the panel reads token 99999
flight.txt:4: warning: no gauge of the panel reads token 154 (RPM gauge scale)"

fail=0
cases=0
# check NAME STATUS STDERR [STDOUT_LINE] -- ARGS...: the exit status and the whole of stderr,
# and a line that stdout must hold when one is given.
check() {
  local name=$1 status=$2 expected=$3 line=""
  shift 3
  if [ "$1" != "--" ]; then line=$1; shift; fi
  shift
  cases=$((cases + 1))
  local got got_status
  got=$("${gaugehost[@]}" "$@" 2>&1 >out.txt)
  got_status=$?
  if [ "$got_status" != "$status" ] || [ "$got" != "$expected" ]; then
    printf 'FAILED: %s: gaugehost %s\n  expected exit %s and:\n%s\n  got exit %s and:\n%s\n' \
      "$name" "$*" "$status" "$expected" "$got_status" "$got" >&2
    fail=1
  fi
  if [ -n "$line" ] && ! grep -qxF -- "$line" out.txt; then
    printf 'FAILED: %s: stdout has no line "%s":\n' "$name" "$line" >&2
    cat out.txt >&2
    fail=1
  fi
}

check "panel: set lines no gauge reads" 0 "$panel_warnings" \
  "k.throttle at (0,0): SliderElement[1] x shows 8000; SliderElement[1] y shows 8000" -- \
  panel throttle.txt --out throttle.png
check "panel: every token set is read" 0 "" -- panel four.txt --out four.png
check "panel: the RPM alone, at the default scale" 0 "" \
  "VELK_TORVANE_RPM at (0,0): NeedleElement[1] shows 2400" -- panel rpm-alone.txt --out rpm.png
check "record: set lines and profile keys" 0 "$panel_warnings
$profile_warnings" -- record throttle.txt --profile flight.txt --fps 1 --out flight.png
check "window: set lines and profile keys, then no display" 1 "$panel_warnings
$profile_warnings
gaugehost window: no display (DISPLAY is not set)" -- window throttle.txt --profile flight.txt
check "trace: --set of tokens the gauge does not read" 0 \
  "k.throttle.gau: warning: --set 135=2400: the gauge does not read token 135 (engine RPM)
k.throttle.gau: warning: --set 99999=1: the gauge does not read token 99999" -- \
  trace "$modules/k.throttle.gau" --set 135=2400 --set 128=5 --set 99999=1 --set 135=1
check "render: the scale is read through a module variable" 0 "" -- \
  render "$modules/VELK_TORVANE_RPM.gau" --set 135=2400 --set 154=65536 --out render.png
check "sweep: a token the gauge does not read" 0 \
  "VELK_TORVANE_RPM.gau: warning: --token 136: the gauge does not read token 136" -- \
  sweep "$modules/VELK_TORVANE_RPM.gau" --token 136 --from 0 --to 1 --steps 2 --out sweep.png

[ "$fail" = 0 ] && echo "all $cases cases as expected"
exit $fail
