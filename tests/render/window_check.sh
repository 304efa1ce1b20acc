#!/usr/bin/env bash
# window_check.sh MODULE_DIR WORK_DIR [--slow-desktop PREFIX] -- GAUGEHOST...
# gaugehost window on an X server of this test's own (Xvfb on a free display number, stopped
# by its pid): the window opens at the panel's size and shows, pixel for pixel, what
# `gaugehost panel` draws; the title names the help number and cursor code under the pointer;
# a press and drag on the throttle knob sets token 128 to 16384 - 225 x (pointer height in the
# knob's area) and moves the knob; presses outside every child area change nothing; the keys
# step the chosen variable and the window shows it as panel draws it; Escape
# closes the window, every gauge's Kill runs and the exit status is 0. Then a gauge that
# crashes in a frame: reported in one line, framed in red, the other gauge still answering
# the mouse, exit status 1.
# With --slow-desktop, the first window meets Wine's desktop process (explorer.exe /desktop)
# taking 15 seconds to open the X display, longer than the 10 seconds that Wine itself waits for
# it, and everything above holds all the same. PREFIX is then the test's own Wine prefix (the one
# GAUGEHOST runs in), its server stopped first so that the desktop process is the one this window
# starts, not one left running by an earlier run.
# Every wait is for a condition, bounded; none is a guess at how long something takes.
set -uo pipefail
modules=$1
work=$2
shift 2
slow_prefix=""
if [ "$1" = --slow-desktop ]; then
  slow_prefix=$2
  shift 2
fi
shift
gaugehost=("$@")
rm -rf "$work"
mkdir -p "$work"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$work" || exit 1

fail() {
  echo "window: $*" >&2
  [ -f out.log ] && { echo "--- stdout" >&2; cat out.log >&2; }
  [ -f err.log ] && { echo "--- stderr" >&2; cat err.log >&2; }
  exit 1
}

source "$here/../support/own_display.sh"
window_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  stop_own_display
}
trap cleanup EXIT
start_own_display || fail "no free X display from :100 to :199"
# Every program of this test, the panel pictures too, runs with the display: a display-less
# program in the prefix could start Wine's desktop without one.
export WINE_RUN_DISPLAY=$DISPLAY

# The RPM gauge and the throttle; the throttle's knob area is (0,15) to (59,105) of the gauge.
panel() {
  printf '%s\n' "$modules/VELK_TORVANE_RPM.gau VELK_TORVANE_RPM 0 0" \
    "$modules/k.throttle.gau k.throttle 310 100" "set 135=2400" "set 154=65536" "$@"
}
panel "set 128=12000" >panel.txt
panel "set 128=7384" >dragged.txt  # 16384 - 225 x 40
panel "set 128=6872" "set 135=2450" >keyed.txt  # then Up on 135, Down on 128
"${gaugehost[@]}" panel panel.txt --out start.png >start.log || fail "panel failed"
"${gaugehost[@]}" panel dragged.txt --out dragged.png >/dev/null || fail "panel failed"
"${gaugehost[@]}" panel keyed.txt --out keyed.png >/dev/null || fail "panel failed"
for picture in start dragged keyed; do pngtopnm "$picture.png" >"$picture.ppm"; done
size=$(sed -n 's/^wrote .* (\([0-9]*\) x \([0-9]*\) pixels)$/\1x\2/p' start.log)

slow=()
if [ -n "$slow_prefix" ]; then
  # The slow desktop: a library preloaded into the window's Wine programs (slow_desktop.c),
  # built for Wine's 32-bit processes.
  gcc -m32 -O2 -shared -fPIC -nostdlib -o slow_desktop.so "$here/../support/slow_desktop.c" \
    /lib/i386-linux-gnu/libc.so.6 || fail "cannot build the slow desktop library"
  WINEPREFIX=$slow_prefix wineserver -k 2>/dev/null
  slow=(env "LD_PRELOAD=$PWD/slow_desktop.so" SLOW_DESKTOP_SECONDS=15 "SLOW_DESKTOP_MARK=$PWD/slow")
fi
"${slow[@]}" "${gaugehost[@]}" window panel.txt >out.log 2>err.log &
window_pid=$!
# The window, or the end of its program: a program that ended without one has failed. The window
# counts once it is shown: Wine names the X window while it is still being made, unmapped and
# frame and all, and gives it the client area's size just before mapping it.
find_window() {
  window=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n 1)
  [ -n "$window" ] || ! kill -0 "$window_pid" 2>/dev/null
}
window_open() { [ -n "$window" ] || fail "the window program ended without a window"; }
until_true 60 find_window 'panel\.txt' || fail "no window appeared within 60 seconds"
window_open
[ -z "$slow_prefix" ] || [ -e slow ] || fail "the window opened before the slow desktop process came up"

geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$geometry" = "$size" ] || fail "window is $geometry, the panel $size"

shows() { xwd -id "$window" -silent 2>/dev/null | xwdtopnm 2>/dev/null | cmp -s - "$1"; }
until_true 20 shows start.ppm || fail "the window does not show what panel draws"

# Over the knob: the title names the throttle's help number and the child's cursor code.
xdotool mousemove --window "$window" 340 125
titled() { xdotool getwindowname "$window" | grep -q "k.throttle, help 40985, cursor 5"; }
until_true 20 titled || fail "title without the help number: $(xdotool getwindowname "$window")"

# Press 10 rows into the knob's area, drag to 40 rows in, let go.
said() { grep -qF -- "$1" out.log; }
xdotool mousemove --window "$window" 340 125 mousedown 1
until_true 20 said "k.throttle: click (30,25): MouseArea[1] box (0,15,59,90) at (30,10), flags 0x00800000, returned 0; token 128 = 14134" ||
  fail "the press did not reach the knob"
xdotool mousemove --window "$window" 340 140 mousemove --window "$window" 340 155 mouseup 1
until_true 20 said "at (30,40), flags 0x00800000, returned 0; token 128 = 7384" || fail "the drag did not reach the knob"
until_true 20 shows dragged.ppm || fail "the knob did not move to lever 7384"

# Presses outside every child: on the dial (a gauge without children) and on the bare panel.
xdotool mousemove --window "$window" 150 150 click 1
until_true 20 said "VELK_TORVANE_RPM: click (150,150): outside every mouse area, nothing called" ||
  fail "the press on the dial was not reported"
xdotool mousemove --window "$window" 330 20 click 1
until_true 20 said "click (330,20): on no gauge, nothing called" || fail "the press on the panel was not reported"
shows dragged.ppm || fail "a press outside every child area changed the picture"

# Keys: Up steps token 135 (chosen first) by 50; four Tabs choose 128, Down steps it by 512.
xdotool key --window "$window" Up
until_true 20 said "set token 135 = 2450" || fail "Up did not step token 135"
xdotool key --window "$window" Tab Tab Tab Tab Down
until_true 20 said "set token 128 = 6872" || fail "Tab and Down did not step token 128"
until_true 20 shows keyed.ppm || fail "the window does not show the keyed state as panel draws it"

xdotool key --window "$window" Escape
ended() { ! kill -0 "$window_pid" 2>/dev/null; }
until_true 30 ended || fail "Escape did not close the window"
wait "$window_pid"
status=$?
window_pid=""
[ "$status" = 0 ] || fail "exit status $status"
for line in "VELK_TORVANE_RPM: killed" "k.throttle: killed" "token 128 = 6872" "token 135 = 2450"; do
  grep -qxF "$line" out.log || fail "no line \"$line\""
done

# A gauge that crashes in its first Update is stopped (framed in red where it stands) and gets
# no further call; the throttle beside it runs on; closing exits 1.
printf '%s\n' "$modules/fixture.faulty.gau fixture 0 0" "$modules/k.throttle.gau k.throttle 100 0" >faulty.txt
"${gaugehost[@]}" window faulty.txt >out.log 2>err.log &
window_pid=$!
until_true 60 find_window 'faulty\.txt' || fail "no window appeared within 60 seconds"
window_open
fault="faulty.txt:1: fixture.faulty.gau: value callback of NeedleElement[1]: module code crashed (access violation at 0x"
reported() { grep -qF -- "$fault" err.log; }
until_true 20 reported || fail "the fault was not reported"
corner() { xwd -id "$window" -silent 2>/dev/null | xwdtopnm 2>/dev/null | pamcut -left 0 -top 0 -width 1 -height 1 | pnmtoplainpnm | tr -s ' \n' ' '; }
framed() { [ "$(corner)" = "P3 1 1 255 230 20 20 " ]; }
until_true 20 framed || fail "the stopped gauge is not framed in red: $(corner)"
xdotool mousemove --window "$window" 130 25 click 1
until_true 20 said "k.throttle: click (30,25): MouseArea[1] box (0,15,59,90) at (30,10), flags 0x00800000, returned 0; token 128 = 14134" ||
  fail "the throttle did not run on beside the stopped gauge"
xdotool key --window "$window" Escape
until_true 30 ended || fail "Escape did not close the window"
wait "$window_pid"
status=$?
window_pid=""
[ "$status" = 1 ] || fail "exit status $status with a stopped gauge, expected 1"
for line in "fixture: stopped by a fault, not killed" "k.throttle: killed"; do
  grep -qxF "$line" out.log || fail "no line \"$line\""
done
[ "$(tail -n 1 err.log)" = "faulty.txt: 1 gauge(s) stopped by a fault" ] || fail "no closing line"
[ "$(grep -c . err.log)" = 2 ] || fail "more on stderr than the fault and the closing line"
exit 0
