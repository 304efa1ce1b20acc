#!/usr/bin/env bash
# cfg_panel_cli.sh SOURCE_DIR MODULE_DIR WORK_DIR -- GAUGEHOST...
# The host's panel file through the built gaugehost: `check` of the shipped aircraft panel
# (its whole output, exit 0), of one in a simulator's layout whose modules lie in its Gauges
# folder, and of one with an error (exit 1); the shipped panel drawn by
# `panel` at its background's size with its gauges where its panel.cfg places them, with
# --set for its state; a gauge without its module drawn as a placeholder with one warning;
# and the lines for a window the file lacks and for check of a file of another kind.
set -uo pipefail
source_dir=$1
modules=$2
work=$3
shift 4
gaugehost=("$@")
rm -rf "$work"
mkdir -p "$work"
cd "$work"
aircraft=$source_dir/panels/sim/Aircraft/Trainer/Panel/panel.cfg

mkdir -p Aircraft/Mine/Panel
cp "$source_dir/panels/sim/Aircraft/Trainer/Panel/panel.bmp" Aircraft/Mine/Panel/
sed 's/^gauge02=k.throttle!/gauge02=k.throtle!/' "$aircraft" >Aircraft/Mine/Panel/panel.cfg

# A simulator of its own, its folders' names in other cases, its modules in its Gauges folder.
mkdir -p sim/AIRCRAFT/Trainer/panel sim/GAUGES
cp "$source_dir/panels/sim/Aircraft/Trainer/Panel/"panel.* sim/AIRCRAFT/Trainer/panel/
for m in VELK_TORVANE_RPM Quon.Oil k.throttle k.mixture; do cp "$modules/$m.gau" sim/GAUGES/; done

fail=0
# expect NAME STATUS STDOUT STDERR -- ARGS...: the exit status and the whole of both streams.
expect() {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  local got_out got_err got_status
  got_out=$("${gaugehost[@]}" "$@" 2>err.txt)
  got_status=$?
  got_err=$(cat err.txt)
  if [ "$got_status" != "$status" ] || [ "$got_out" != "$out" ] || [ "$got_err" != "$err" ]; then
    printf 'FAILED: %s: gaugehost %s\n  expected exit %s, stdout:\n%s\n  stderr:\n%s\n  got exit %s, stdout:\n%s\n  stderr:\n%s\n' \
      "$name" "$*" "$status" "$out" "$err" "$got_status" "$got_out" "$got_err" >&2
    fail=1
  fi
}

window_note='panel.cfg:8: note: window 00 "Main Panel": background panel.bmp, 960 x 320 pixels; size_mm 640: a unit is 1.5 pixels; position=7, visible=1, ident=MAIN_PANEL (read, not used for drawing)'
expect "check of the shipped aircraft panel" 0 "panel.cfg: note: modules looked for in $modules (--gauges)
$window_note" "" -- check "$aircraft" --gauges "$modules"
expect "check of a panel missing a module" 1 "panel.cfg: note: modules looked for in $modules (--gauges)
$window_note
panel.cfg:17: error: k.throtle.gau: no such module in $modules (--gauges; matched without regard to case)" "" -- \
  check Aircraft/Mine/Panel/panel.cfg --gauges "$modules"

expect "check of a panel in a simulator's layout, its modules in its Gauges folder" 0 \
  "panel.cfg: note: modules looked for in $work/sim/GAUGES (the simulator's Gauges folder)
$window_note" "" -- check "$work/sim/AIRCRAFT/Trainer/panel/panel.cfg"

expect "the shipped aircraft panel drawn" 0 "set token 135 = 2100
set token 128 = 12000
VELK_TORVANE_RPM at (60,60): NeedleElement[1] shows 2100
quon.oil at (285,60): NeedleElement[1] shows 0; NeedleElement[2] shows 0; NeedleElement[3] shows 0
k.throttle at (540,90): SliderElement[1] x shows 12000; SliderElement[1] y shows 12000
k.mixture at (630,90): SliderElement[1] x shows 0; SliderElement[1] y shows 0
wrote aircraft.png (960 x 320 pixels)" "" -- panel "$aircraft" --gauges "$modules" --set 135=2100 --set 128=12000 --out aircraft.png

expect "a gauge without its module, drawn as a placeholder" 0 "VELK_TORVANE_RPM at (60,60): NeedleElement[1] shows 0
quon.oil at (285,60): NeedleElement[1] shows 0; NeedleElement[2] shows 0; NeedleElement[3] shows 0
k.mixture at (630,90): SliderElement[1] x shows 0; SliderElement[1] y shows 0
wrote mine.png (960 x 320 pixels)" \
  "panel.cfg:17: warning: k.throtle.gau: no such module in $modules (--gauges; matched without regard to case); drawn as a placeholder" -- \
  panel Aircraft/Mine/Panel/panel.cfg --gauges "$modules" --out mine.png

expect "a --set no gauge reads" 0 "set token 99999 = 1
VELK_TORVANE_RPM at (60,60): NeedleElement[1] shows 0
quon.oil at (285,60): NeedleElement[1] shows 0; NeedleElement[2] shows 0; NeedleElement[3] shows 0
k.throttle at (540,90): SliderElement[1] x shows 0; SliderElement[1] y shows 0
k.mixture at (630,90): SliderElement[1] x shows 0; SliderElement[1] y shows 0
wrote unread.png (960 x 320 pixels)" "panel.cfg: warning: no gauge of the panel reads token 99999 (--set)" -- \
  panel "$aircraft" --gauges "$modules" --set 99999=1 --out unread.png

expect "a window the file lacks" 1 "" "panel.cfg: no [Window01] section (windows: 00)" -- \
  panel "$aircraft" --gauges "$modules" --window 01 --out x.png
expect "a window number that is none" 2 "" "gaugehost panel: --window expects a window number from 00 to 99, got \"main\"
usage: gaugehost panel PANEL.txt|panel.cfg [--set T=V]... [--window NN] [--gauges DIR] --out FILE.png [--zoom N]" -- \
  panel "$aircraft" --window main --out x.png
[ "$fail" = 0 ] && echo "every host panel file case gives its exact output"
exit "$fail"
