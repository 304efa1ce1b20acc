#!/usr/bin/env bash
# window_slow_desktop.sh MODULE_DIR WORK_DIR PREFIX -- GAUGEHOST...
# gaugehost window while Wine's desktop process (explorer.exe /desktop) takes 15 seconds to open
# the X display, longer than the 10 seconds that Wine itself waits for it: the window opens all
# the same, at the panel's size and showing what `gaugehost panel` draws, and Escape closes it
# with exit status 0. PREFIX is this test's own Wine prefix (GAUGEHOST runs in it), so the
# desktop process is the one this window starts, not one left running by another test.
set -uo pipefail
modules=$1
work=$2
prefix=$3
shift 4
gaugehost=("$@")
rm -rf "$work"
mkdir -p "$work"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$work" || exit 1

fail() {
  echo "window_slow_desktop: $*" >&2
  [ -f out.log ] && { echo "--- stdout" >&2; cat out.log >&2; }
  [ -f err.log ] && { echo "--- stderr" >&2; grep -v 'wrong ELF class' err.log >&2; }
  exit 1
}

# The slow desktop: a library preloaded into the window's Wine programs (slow_desktop.c), built
# for Wine's 32-bit processes.
gcc -m32 -O2 -shared -fPIC -nostdlib -o slow_desktop.so "$here/../support/slow_desktop.c" \
  /lib/i386-linux-gnu/libc.so.6 || fail "cannot build the slow desktop library"

source "$here/../support/own_display.sh"
window_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  stop_own_display
}
trap cleanup EXIT
start_own_display || fail "no free X display from :100 to :199"
export WINE_RUN_DISPLAY=$DISPLAY

printf '%s\n' "$modules/VELK_TORVANE_RPM.gau VELK_TORVANE_RPM 0 0" \
  "$modules/k.throttle.gau k.throttle 310 100" "set 135=2400" "set 128=12000" >panel.txt
"${gaugehost[@]}" panel panel.txt --out panel.png >panel.log || fail "panel failed"
pngtopnm panel.png >panel.ppm
size=$(sed -n 's/^wrote .* (\([0-9]*\) x \([0-9]*\) pixels)$/\1x\2/p' panel.log)
# No desktop process of an earlier run may still serve the prefix: the window starts its own.
WINEPREFIX=$prefix wineserver -k 2>/dev/null

LD_PRELOAD=$PWD/slow_desktop.so SLOW_DESKTOP_SECONDS=15 SLOW_DESKTOP_MARK=$PWD/desktop-was-slow \
  "${gaugehost[@]}" window panel.txt >out.log 2>err.log &
window_pid=$!
find_window() {
  window=$(xdotool search --onlyvisible --name '^panel\.txt' 2>/dev/null | head -n 1)
  [ -n "$window" ] || ! kill -0 "$window_pid" 2>/dev/null
}
until_true 90 find_window || fail "no window appeared within 90 seconds"
[ -n "$window" ] || fail "the window program ended without a window"
[ -e desktop-was-slow ] || fail "the window opened before the desktop process came up"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$geometry" = "$size" ] || fail "window is $geometry, the panel $size"
shows() { xwd -id "$window" -silent 2>/dev/null | xwdtopnm 2>/dev/null | cmp -s - panel.ppm; }
until_true 20 shows || fail "the window does not show what panel draws"
xdotool key --window "$window" Escape
ended() { ! kill -0 "$window_pid" 2>/dev/null; }
until_true 30 ended || fail "Escape did not close the window"
wait "$window_pid"
status=$?
window_pid=""
[ "$status" = 0 ] || fail "exit status $status"
for line in "VELK_TORVANE_RPM: killed" "k.throttle: killed"; do
  grep -qxF "$line" out.log || fail "no line \"$line\""
done
exit 0
