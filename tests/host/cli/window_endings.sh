#!/usr/bin/env bash
# window_endings.sh MODULE_DIR WORK_DIR -- GAUGEHOST...
# (window_endings.sh --case CASE STATUS MODULE_DIR WORK_DIR -- GAUGEHOST...: one case alone; the
# script runs every case that way, side by side, each in a folder of its own.)
# Every way a window can end, each on an X server of its own (Xvfb, stopped by its pid): the
# processes the command started (its Wine runner, the command, its worker, Wine's desktop
# process, found by their pids while the window is open) have all ended within 10 seconds.
# A close the user asked for (Escape, the window manager's close, the X window destroyed,
# SIGINT, SIGTERM or SIGHUP to the command or to its whole process group) runs every gauge's Kill, prints the final
# variables and exits 0 with nothing on stderr. A display that went away (the X server ended,
# the window's connection to it cut) exits 1 with one line on stderr, which names the display
# and no gauge.
# Every wait is for a condition, bounded; none is a guess at how long something takes.
set -uo pipefail
# Background commands get SIGINT as from a terminal (without job control, bash has them
# ignore it).
set -m
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../support/gaugehost_check.sh"
one_case=()
if [ "$1" = --case ]; then
  # One case alone, in a folder of its own below WORK_DIR.
  one_case=("$2" "$3")
  shift 3
  set -- "$1" "$2/${one_case[0]}" "${@:3}"
fi
start_check "$@"

source "$here/../../support/own_display.sh"
window_pid=""
started=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  for pid in $started; do kill -9 "$pid" 2>/dev/null; done
  stop_own_display
}
trap cleanup EXIT

fail() {
  echo "window_endings: $case: $*" >&2
  [ -f out.log ] && { echo "--- stdout" >&2; cat out.log >&2; }
  [ -f err.log ] && { echo "--- stderr" >&2; cat err.log >&2; }
  exit 1
}

# The window manager's close, which Xvfb has no window manager for.
case=setup
gcc -O2 -o close_request "$here/../../support/close_request.c" -lX11 || fail "cannot build close_request"
printf '%s\n' "$modules/k.throttle.gau k.throttle 0 0" >panel.txt

# The processes that carry this run's mark.
source "$here/../../support/marked_processes.sh"
marked() { marked_processes "WINDOW_ENDINGS_RUN=$1"; }
all_ended() {
  local pid
  for pid in $started; do kill -0 "$pid" 2>/dev/null && return 1; done
  return 0
}
find_window() {
  window=$(xdotool search --onlyvisible --name '^panel\.txt' 2>/dev/null | head -n 1)
  [ -n "$window" ] || ! kill -0 "$window_pid" 2>/dev/null
}

# CASE STATUS: one run, ended by CASE; STATUS the exit status it is to end with.
run_case() {
  case=$1
  local status=$2
  start_own_display || fail "no free X display from :100 to :199"
  export WINE_RUN_DISPLAY=$DISPLAY
  # The prefix made and its server up beforehand, without the display: every process that carries
  # the mark is then one the window's command started.
  (unset WINE_RUN_DISPLAY; "${gaugehost[@]}" --help >/dev/null) || fail "gaugehost --help failed"
  # SIGINT as the command would have it from a terminal, even when this test was started with it
  # ignored (which a shell can neither trap nor undo).
  env --default-signal=INT WINDOW_ENDINGS_RUN=$$-$case "${gaugehost[@]}" window panel.txt >out.log 2>err.log &
  window_pid=$!
  until_true 60 find_window || fail "no window appeared within 60 seconds"
  [ -n "$window" ] || fail "the window program ended without a window"
  started=$(marked "$$-$case" | tr "\n" " ")
  [ "$(wc -w <<<"$started")" -ge 4 ] || fail "not every process was found: $started"
  case $case in
    escape) xdotool key --window "$window" Escape ;;
    close-box) ./close_request "$window" ;;
    destroyed) xdotool windowclose "$window" ;;
    sigint) kill -INT "$window_pid" ;;
    sigterm) kill -TERM "$window_pid" ;;
    sighup) kill -HUP "$window_pid" ;;
    # To the command's whole process group, as a terminal's Ctrl+C, its closing, or a kill of
    # the group does.
    sigint-group) kill -INT -- -"$window_pid" ;;
    sigterm-group) kill -TERM -- -"$window_pid" ;;
    sighup-group) kill -HUP -- -"$window_pid" ;;
    connection-cut) xdotool windowkill "$window" ;;
    server-gone) stop_own_display ;;
  esac

  until_true 10 all_ended || fail "still running after 10 seconds: $(for p in $started; do kill -0 $p 2>/dev/null && tr "\\0" " " </proc/$p/cmdline; done)"
  wait "$window_pid"
  local got=$?
  window_pid=""
  started=""
  [ "$got" = "$status" ] || fail "exit status $got, expected $status"
  if [ "$status" = 0 ]; then
    grep -qxF "k.throttle: killed" out.log || fail "the gauge's Kill did not run"
    grep -q "^window: open " out.log || fail "no window line"
    grep -qxF "token 128 = 0" out.log || fail "no final variables"
    [ ! -s err.log ] || fail "more than nothing on stderr"
  else
    local line="gaugehost window: the display $DISPLAY went away (its X server ended or closed the window's connection)"
    [ "$(cat err.log)" = "$line" ] || fail "stderr is not the one line \"$line\""
  fi
  stop_own_display
}

if [ ${#one_case[@]} = 2 ]; then
  run_case "${one_case[@]}"
  exit 0
fi
# Every case at once, each by a run of this script of its own (with job control of its own).
# The prefix is made and its server up first, so that the cases do not race to make it.
case=prefix
"${gaugehost[@]}" --help >/dev/null || fail "gaugehost --help failed"
pids=()
for entry in "escape 0" "close-box 0" "destroyed 0" "sigint 0" "sigterm 0" "sighup 0" "sigint-group 0" \
  "sigterm-group 0" "sighup-group 0" "connection-cut 1" "server-gone 1"; do
  # shellcheck disable=SC2086
  bash "${BASH_SOURCE[0]}" --case $entry "$modules" "$(dirname "$work")/$(basename "$work")" -- "${gaugehost[@]}" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" = 0 ] || exit 1

# A display that no X server answers on (no lock file, no socket, above the numbers from 199 down
# to 100 that the window tests' own servers take): the one line, in words.
case=no-server
for number in $(seq 250 299); do
  [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] || break
done
WINE_RUN_DISPLAY=":$number" "${gaugehost[@]}" window panel.txt >out.log 2>err.log
status=$?
[ "$status" = 1 ] || fail "exit status $status, expected 1"
line="gaugehost window: cannot open a window on display :$number: no display driver (Wine could not open that display: no X server there, or one that refuses this user)"
[ "$(cat err.log)" = "$line" ] || fail "stderr is not the one line \"$line\""
exit 0
