#!/usr/bin/env bash
# drawing_effects.sh CASE MODULE_DIR WORK_DIR -- GAUGEHOST...
# What `render --click` and `sweep` do to the picture, beyond exiting 0 with nothing on stderr:
#   click  a click at (30,15) on the throttle knob sends the lever's event with 16384 and draws
#          the knob pushed in: the picture is the one of `--set 128=16384`, not the one at rest;
#   sweep  eight steps of token 135 from 0 to 3500 set each value and draw the needle there: the
#          sheet differs from the same sweep with the RPM scale at 0, where every needle rests.
set -euo pipefail
case=$1
shift
source "$(dirname "${BASH_SOURCE[0]}")/../../support/gaugehost_check.sh"
start_check "$@"
# Runs gaugehost with the arguments, its stdout into the file $1; stderr must stay empty.
quiet_run() {
  local out=$1
  shift
  "${gaugehost[@]}" "$@" >"$out" 2>err.txt || fail "gaugehost $*: exit status $?: $(cat err.txt)"
  [ ! -s err.txt ] || fail "gaugehost $*: unexpected stderr: $(cat err.txt)"
}
# The picture $1 as PAM with its alpha in $2, by a command of its own so a failure stops here.
pam() { pngtopam -alphapam "$1" >"$2"; }

case $case in
  click)
    quiet_run clicked.log render "$modules/k.throttle.gau" --click 30,15 --out clicked.png
    grep -qx 'click (30,15): MouseArea\[1\] box .* returned 0' clicked.log ||
      fail "the click reached no knob area: $(grep '^click' clicked.log)"
    grep -qx '  SendEvent(65697, 16384)' clicked.log || fail "the click sent no lever event"
    quiet_run pushed.log render "$modules/k.throttle.gau" --set 128=16384 --out pushed.png
    quiet_run rest.log render "$modules/k.throttle.gau" --out rest.png
    pam clicked.png clicked.pam
    pam pushed.png pushed.pam
    pam rest.png rest.pam
    cmp -s clicked.pam pushed.pam || fail "the clicked knob is not drawn pushed in"
    ! cmp -s clicked.pam rest.pam || fail "the clicked knob is drawn at rest"
    ;;
  sweep)
    sweep() {
      quiet_run "$1.log" sweep "$modules/VELK_TORVANE_RPM.gau" --token 135 --from 0 --to 3500 \
        --steps 8 --set 154="$2" --out "$1.png"
    }
    sweep swept 65536
    sweep resting 0
    steps=$(sed -n 's/^step \([0-9]*\): set token 135 = \([0-9]*\)$/\1 \2/p' swept.log | tr '\n' ,)
    [ "$steps" = "1 0,2 500,3 1000,4 1500,5 2000,6 2500,7 3000,8 3500," ] ||
      fail "the steps set token 135 to: $steps"
    pam swept.png swept.pam
    pam resting.png resting.pam
    [ "$(head -c 2 swept.pam)" = P7 ] || fail "swept.png reads as no picture"
    ! cmp -s swept.pam resting.pam || fail "the needles did not move over the sweep"
    ;;
  *) fail "drawing_effects.sh: no case $case" ;;
esac
