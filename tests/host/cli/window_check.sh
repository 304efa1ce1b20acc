#!/usr/bin/env bash
# window_check.sh MODULE_DIR WORK_DIR [--slow-desktop PREFIX] -- GAUGEHOST...
# gaugehost window on an X server of this test's own (Xvfb on a free display number, stopped
# by its pid): the window opens at the panel's size and shows, pixel for pixel, what
# `gaugehost panel` draws; the title names the gauge under the pointer, its help number and
# cursor code, the tokens it reads by name, value and unit, the variable the keys change and the
# zoom; a press and drag on the throttle knob sets token 128 to 16384 - 225 x (pointer height in
# the knob's area) and moves the knob; presses outside every child area change nothing; at 2x
# the window is twice the panel, every pixel a 2 x 2 block of the 1x picture, and the same drag
# with every point doubled makes the same calls and moves the knob the same way; + and - zoom
# by one, up to 3x, the most whose window fits the screen (4 and + beyond it are held there,
# the title says so, and the 3x window shows the panel whole, on the screen); S saves what the
# window shows beside the panel file as panel-1.png, then panel-2.png; the window's size is
# fixed for a window manager; the keys step the chosen variable and
# the window shows it as panel draws it; Escape closes the window, every gauge's Kill runs and
# the exit status is 0. Then a profile, on a larger screen (1600 x 1320) than the one the
# prefix's Wine server saw first: 4x fits it and the window is drawn to its far corner; the
# title shows its time; while the knob is held the
# user's lever wins over the profile's, which wins again after the release; Space pauses, and
# the window then shows the paused state as panel draws it and holds it, and Space lets the
# profile run on; R and Home restart it (paused: at 0 s). Then a gauge that crashes in a
# frame: reported in one line, framed in red, the other gauge still answering the mouse, exit
# status 1.
# With --slow-desktop, the first window meets Wine's desktop process (explorer.exe /desktop)
# taking 12 seconds to open the X display, longer than the 10 seconds that Wine itself waits for
# it (which it counts from before the desktop process starts), and everything above holds all the same. PREFIX is then the test's own Wine prefix (the one
# GAUGEHOST runs in), where the slow desktop process leaves its mark: the command's sandbox
# writes only there (the command's own Wine server starts the desktop process that this window
# meets).
# Every wait is for a condition, bounded; none is a guess at how long something takes.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../support/gaugehost_check.sh"
slow_prefix=""
if [ "${3:-}" = --slow-desktop ]; then
  slow_prefix=$4
  set -- "$1" "$2" "${@:5}"
fi
start_check "$@"

fail() {
  echo "window: $*" >&2
  [ -f out.log ] && { echo "--- stdout" >&2; cat out.log >&2; }
  [ -f err.log ] && { echo "--- stderr" >&2; cat err.log >&2; }
  exit 1
}

source "$here/../../support/own_display.sh"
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
panel() { rpm_and_throttle_panel "set 135=2400" "$@"; }
panel "set 128=12000" >panel.txt
panel "set 128=7384" >dragged.txt  # 16384 - 225 x 40
panel "set 128=6872" "set 135=2450" >keyed.txt  # then Up on 135, Down on 128
panel "set 128=14134" >pressed.txt  # 16384 - 225 x 10
panel "set 128=2000" "set 135=0" >profile-start.txt  # the profile below at 0 s
# The pictures are drawn side by side, each by a command of its own.
"${gaugehost[@]}" panel panel.txt --out start.png >start.log &
pictures=($!)
for picture in dragged keyed pressed profile-start; do
  "${gaugehost[@]}" panel "$picture.txt" --out "$picture.png" >/dev/null &
  pictures+=($!)
done
for pid in "${pictures[@]}"; do wait "$pid" || fail "panel failed"; done
for picture in start dragged keyed pressed profile-start; do pngtopnm "$picture.png" >"$picture.ppm"; done
for picture in dragged pressed; do pamenlarge 2 "$picture.ppm" >"$picture-2x.ppm"; done
size=$(sed -n 's/^wrote .* (\([0-9]*\) x \([0-9]*\) pixels)$/\1x\2/p' start.log)
width=${size%x*}
height=${size#*x}

slow=()
if [ -n "$slow_prefix" ]; then
  # The slow desktop: a library preloaded into the window's Wine programs (slow_desktop.c),
  # built for Wine's 32-bit processes.
  gcc -m32 -O2 -shared -fPIC -nostdlib -o slow_desktop.so "$here/../../support/slow_desktop.c" \
    /lib/i386-linux-gnu/libc.so.6 || fail "cannot build the slow desktop library"
  rm -f "$slow_prefix/slow-desktop-mark"
  slow=(env "LD_PRELOAD=$PWD/slow_desktop.so" SLOW_DESKTOP_SECONDS=12 "SLOW_DESKTOP_MARK=$slow_prefix/slow-desktop-mark")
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
[ -z "$slow_prefix" ] || [ -e "$slow_prefix/slow-desktop-mark" ] || fail "the window opened before the slow desktop process came up"

geometry() { xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'; }
[ "$(geometry)" = "$size" ] || fail "window is $(geometry), the panel $size"
sized() { [ "$(geometry)" = "$((width * $1))x$((height * $1))" ]; }
# The window tells a window manager that its size is fixed: the least and the most it allows
# are both the zoomed panel's.
fixed() {
  local hints
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  grep -qF "minimum size: $((width * $1)) by $((height * $1))" <<<"$hints" &&
    grep -qF "maximum size: $((width * $1)) by $((height * $1))" <<<"$hints"
}

# The window's picture is captured into shown.ppm, so that a failure can say where it differs.
shows() {
  xwd -id "$window" -silent 2>/dev/null | xwdtopnm 2>/dev/null >shown.ppm
  cmp -s shown.ppm "$1"
}
# Where the latest capture differs from the picture $1: the box around the pixels that differ.
differs() {
  [ -s shown.ppm ] || { echo "nothing could be captured"; return; }
  [ "$(sed -n 2p shown.ppm)" = "$(sed -n 2p "$1")" ] ||
    { echo "the capture is $(sed -n 2p shown.ppm), the picture $(sed -n 2p "$1")"; return; }
  # netpbm writes the header as three lines: P6, the size (width first), the largest value.
  local columns
  columns=$(sed -n 's/ .*//;2p' "$1")
  cmp -l shown.ppm "$1" | awk -v header="$(head -n 3 "$1" | wc -c)" -v w="$columns" '
    { p = int(($1 - header - 1) / 3); x = p % w; y = int(p / w); n++
      if (n == 1 || x < x0) x0 = x; if (n == 1 || x > x1) x1 = x
      if (n == 1 || y < y0) y0 = y; if (n == 1 || y > y1) y1 = y }
    END { printf "pixels differ from (%d,%d) to (%d,%d), %d bytes\n", x0, y0, x1, y1, n }'
}
until_true 20 shows start.ppm || fail "the window does not show what panel draws"

# Over the knob: the title names the throttle, its help number, the child's cursor code, the
# lever it reads, the variable the keys change (token 135 first) and the zoom. Over the dial:
# the parent's cursor code, and the two tokens the dial reads.
# The title as a window manager shows it: _NET_WM_NAME, in UTF-8 (WM_NAME is in the X
# locale's encoding, which may have no arrow or degree sign).
title() {
  LC_ALL=C.UTF-8 xprop -notype -id "$window" _NET_WM_NAME 2>/dev/null |
    sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p' | sed 's/\\"/"/g'
}
titled() { title | grep -qF -- "$1"; }
lever="throttle lever (128) = 12000 → 73 %"
xdotool mousemove --window "$window" 340 125
until_true 20 titled "panel.txt | k.throttle, help 40985, cursor 5 | $lever | Up/Down: engine RPM (135) = 2400 RPM | zoom 1x" ||
  fail "title over the knob: $(title)"
xdotool mousemove --window "$window" 150 150
until_true 20 titled "| VELK_TORVANE_RPM, help 40992, cursor -1 | engine RPM (135) = 2400 RPM; RPM gauge scale (154) = 65536 → 100 % |" ||
  fail "title over the dial: $(title)"

# Press 10 rows into the knob's area, drag to 40 rows in, let go.
said() { grep -qF -- "$1" out.log; }
said_times() { [ "$(grep -cF -- "$2" out.log)" = "$1" ]; }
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
shows dragged.ppm || fail "a press outside every child area changed the picture: $(differs dragged.ppm)"

# 2x: the window twice the panel, the 1x picture in 2 x 2 blocks. The same press and drag with
# every point doubled (and one more pixel, which maps to the same panel pixel) makes the same
# calls, and the knob moves as it did at 1x.
xdotool key --window "$window" 2
until_true 20 said "zoom 2x" || fail "2 did not zoom"
until_true 20 sized 2 || fail "at 2x the window is $(geometry), the panel $size"
until_true 20 shows dragged-2x.ppm || fail "at 2x the window is not the 1x panel in 2 x 2 blocks"
press="k.throttle: click (30,25): MouseArea[1] box (0,15,59,90) at (30,10), flags 0x00800000, returned 0; token 128 = 14134"
xdotool mousemove --window "$window" 681 251 mousedown 1
until_true 20 said_times 2 "$press" || fail "the press at 2x did not reach the knob as at 1x"
until_true 20 shows pressed-2x.ppm || fail "at 2x the press did not move the knob to lever 14134"
xdotool mousemove --window "$window" 681 281 mousemove --window "$window" 681 311 mouseup 1
until_true 20 said_times 2 "at (30,40), flags 0x00800000, returned 0; token 128 = 7384" ||
  fail "the drag at 2x did not reach the knob as at 1x"
fixed 2 || fail "at 2x the window manager may resize the window: $(xprop -id "$window" WM_NORMAL_HINTS)"
until_true 20 shows dragged-2x.ppm || fail "at 2x the drag did not move the knob to lever 7384"
until_true 20 titled "| zoom 2x" || fail "title at 2x: $(title)"
# S saves what the window shows beside the panel file, each time under a new name.
xdotool key --window "$window" s
until_true 20 said "saved panel-1.png (" || fail "S did not save the picture"
pngtopnm panel-1.png | cmp -s - dragged-2x.ppm || fail "the saved picture is not what the window shows at 2x"
until_true 20 titled "| saved panel-1.png" || fail "the title does not say where the picture went: $(title)"
# + and - by one. 4x would not fit the 1280 x 1024 screen: held to 3x, which the window shows
# whole, on the screen, and the title says so.
xdotool key --window "$window" plus
until_true 20 sized 3 || fail "+ did not make the window 3x: $(geometry)"
xdotool key --window "$window" minus
until_true 20 sized 2 || fail "- did not make the window 2x: $(geometry)"
xdotool key --window "$window" 4 plus
until_true 20 said_times 2 "zoom 3x: 4x would not fit the screen (1280 x 1024 free)" || fail "4 was not held to 3x"
until_true 20 sized 3 || fail "4 did not make the window 3x: $(geometry)"
until_true 20 titled "| zoom 3x (the most the screen shows)" || fail "title at 4x held to 3x: $(title)"
pamenlarge 3 dragged.ppm >dragged-3x.ppm
until_true 20 shows dragged-3x.ppm || fail "at 3x the window does not show the panel whole: $(differs dragged-3x.ppm)"
on_screen() {
  local x y
  eval "$(xdotool getwindowgeometry --shell "$window")"
  x=$X y=$Y
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + WIDTH)) -le 1280 ] && [ $((y + HEIGHT)) -le 1024 ]
}
on_screen || fail "at 3x the window runs off the screen: $(xdotool getwindowgeometry "$window")"
xdotool key --window "$window" 1
until_true 20 said "zoom 1x" || fail "1 did not zoom"
until_true 20 sized 1 || fail "1 did not make the window 1x: $(geometry)"
until_true 20 shows dragged.ppm || fail "back at 1x the window does not show what panel draws"
[ "$(grep -c '^zoom ' out.log)" = 6 ] || fail "zoom lines: $(grep '^zoom ' out.log | tr '\n' ' ')"
xdotool key --window "$window" S
until_true 20 said "saved panel-2.png (" || fail "S did not save a second picture"
pngtopnm panel-2.png | cmp -s - dragged.ppm || fail "the second saved picture is not what the window shows at 1x"
fixed 1 || fail "at 1x the window manager may resize the window: $(xprop -id "$window" WM_NORMAL_HINTS)"

# Keys: Up steps token 135 (chosen first) by 50; four Tabs choose 128, Down steps it by 512.
xdotool key --window "$window" Up
until_true 20 said "set token 135 = 2450" || fail "Up did not step token 135"
xdotool key --window "$window" Tab Tab Tab Tab Down
until_true 20 said "set token 128 = 6872" || fail "Tab and Down did not step token 128"
until_true 20 shows keyed.ppm || fail "the window does not show the keyed state as panel draws it"

ended() { ! kill -0 "$window_pid" 2>/dev/null; }
# escape_closes STATUS CONTEXT LINE...: Escape closes the window; the window program ends with
# exit status STATUS (CONTEXT words the failure), and out.log holds each LINE.
escape_closes() {
  local want=$1 context=$2 status=0 line
  shift 2
  xdotool key --window "$window" Escape
  until_true 30 ended || fail "Escape did not close the window"
  wait "$window_pid" || status=$?
  window_pid=""
  [ "$status" = "$want" ] || fail "exit status $status$context"
  for line in "$@"; do
    grep -qxF "$line" out.log || fail "no line \"$line\""
  done
}
escape_closes 0 "" "VELK_TORVANE_RPM: killed" "k.throttle: killed" "token 128 = 6872" "token 135 = 2450"

# A profile of 600 s that holds the throttle at lever 2000 and swings the engine between 0 and
# 3500 RPM every 10 s, so that the dial moves in every frame while it plays.
{
  echo "0 128=2000 135=0"
  for i in $(seq 1 60); do echo "$((i * 10)) 135=$(((i % 2) * 3500))"; done
} >swing.txt
# A larger screen than the one this prefix's Wine server first saw, on an X server of its own:
# the window's desktop is made for it all the same, so 4x fits where the 1280 x 1024 screen held
# the zoom to 3x, and is drawn to its far corner.
stop_own_display
own_display_screen=1600x1320x24 start_own_display || fail "no free X display from :100 to :199"
export WINE_RUN_DISPLAY=$DISPLAY
"${gaugehost[@]}" window panel.txt --profile swing.txt >out.log 2>err.log &
window_pid=$!
until_true 60 find_window 'panel\.txt' || fail "no window appeared within 60 seconds"
window_open
playing() { title | grep -qE '\| profile [0-9]+\.[0-9] s of 600 s \|'; }
until_true 20 playing || fail "the title does not show the profile's time: $(title)"
xdotool key --window "$window" 4
until_true 20 said "zoom 4x" || fail "4x on the 1600 x 1320 screen: $(grep '^zoom' out.log)"
until_true 20 sized 4 || fail "4 did not make the window 4x: $(geometry)"
far_corner() {
  xwd -id "$window" -silent 2>/dev/null | xwdtopnm 2>/dev/null |
    pamcut -left $((width * 4 - 1)) -top $((height * 4 - 1)) -width 1 -height 1 | pnmtoplainpnm | tr -s ' \n' ' '
}
drawn_whole() { [ "$(far_corner)" = "P3 1 1 255 30 32 36 " ]; }  # the panel's colour, not black
until_true 20 drawn_whole || fail "at 4x the window's far corner is $(far_corner), not the panel"
xdotool key --window "$window" 1
until_true 20 sized 1 || fail "1 did not make the window 1x: $(geometry)"
# The throttle's part of the panel, right of the dial.
throttle() { pamcut -left 305 -top 0 -width $((width - 305)) -height "$height" "$@"; }
for picture in pressed dragged profile-start; do throttle "$picture.ppm" >"$picture-throttle.ppm"; done
throttle_shows() { xwd -id "$window" -silent 2>/dev/null | xwdtopnm 2>/dev/null | throttle | cmp -s - "$1"; }
until_true 20 throttle_shows profile-start-throttle.ppm || fail "the throttle is not at the profile's lever 2000"
# Held, the knob stays where the user puts it while the profile plays; let go, the profile's
# lever is back.
xdotool mousemove --window "$window" 340 125 mousedown 1
until_true 20 said "$press" || fail "the press did not reach the knob during the profile"
until_true 20 throttle_shows pressed-throttle.ppm || fail "the profile took the held knob from the user at 14134"
xdotool mousemove --window "$window" 340 140 mousemove --window "$window" 340 155
until_true 20 said "at (30,40), flags 0x00800000, returned 0; token 128 = 7384" || fail "the drag did not reach the knob"
until_true 20 throttle_shows dragged-throttle.ppm || fail "the profile took the held knob from the user at 7384"
xdotool mouseup 1
until_true 20 throttle_shows profile-start-throttle.ppm || fail "after the release the profile did not take the knob back"

# Space pauses: the window shows the state it names as panel draws it, and holds it while the
# engine would have swung on; Space again lets the profile run on from there.
xdotool key --window "$window" space
until_true 20 said "profile paused at " || fail "Space did not pause the profile"
rpm=$(sed -n 's/^profile paused at [0-9.]* s: token 128 = 2000, token 135 = \([-0-9.e+]*\)$/\1/p' out.log)
[ -n "$rpm" ] || fail "the pause line does not name the profile's state: $(grep '^profile paused' out.log)"
panel "set 128=2000" "set 135=$rpm" >paused.txt
"${gaugehost[@]}" panel paused.txt --out paused.png >/dev/null || fail "panel failed"
pngtopnm paused.png >paused.ppm
until_true 20 shows paused.ppm || fail "paused, the window does not show the paused state (135 = $rpm)"
until_true 20 titled "| profile paused at " || fail "the title does not say the profile is paused: $(title)"
sleep 1  # the dial would have swung by about 350 RPM
if ! shows paused.ppm; then
  first=$(differs paused.ppm)
  cp shown.ppm not-held.ppm
  sleep 0.5
  shows paused.ppm && again="half a second later it was back" || again="half a second later: $(differs paused.ppm)"
  fail "paused, the picture did not hold: $first; $again (capture kept in $PWD/not-held.ppm)"
fi
xdotool key --window "$window" space
until_true 20 said "profile resumed at " || fail "Space did not resume the profile"
moved_on() { ! shows paused.ppm; }
until_true 20 moved_on || fail "resumed, the dial did not move on"
# Paused, R goes back to 0 s and stays paused there; Home does the same.
xdotool key --window "$window" space r
until_true 20 said "profile restarted, paused at 0 s" || fail "R did not restart the paused profile"
until_true 20 shows profile-start.ppm || fail "restarted, the window does not show the profile at 0 s"
until_true 20 titled "| profile paused at 0.0 s of 600 s |" || fail "title after the restart: $(title)"
xdotool key --window "$window" Home
until_true 20 said_times 2 "profile restarted, paused at 0 s" || fail "Home did not restart the profile"
escape_closes 0 " after the profile" "token 128 = 2000" "token 135 = 0"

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
escape_closes 1 " with a stopped gauge, expected 1" "fixture: stopped by a fault, not killed" "k.throttle: killed"
[ "$(tail -n 1 err.log)" = "faulty.txt: 1 gauge(s) stopped by a fault" ] || fail "no closing line"
[ "$(grep -c . err.log)" = 2 ] || fail "more on stderr than the fault and the closing line"
exit 0
