# own_display.sh, sourced: an X server of the caller's own for the window tests and the window
# benchmark. start_own_display starts Xvfb on a display number nobody uses (from 199 down, one
# without a lock file whose server starts and holds the lock itself: of two callers racing for
# a number, the loser moves on), exports DISPLAY and sets own_display_pid;
# stop_own_display stops that server by its pid. The screen is 1280x1024 unless the caller sets
# own_display_screen (WIDTHxHEIGHTxDEPTH) first. until_true SECONDS COMMAND... runs COMMAND
# every 50 ms until it succeeds, and fails after SECONDS: every wait is for a condition.

until_true() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

own_display_pid=""
own_display_up() {
  [ -S "/tmp/.X11-unix/X$1" ] && [ "$(tr -d ' ' <"/tmp/.X$1-lock" 2>/dev/null)" = "$own_display_pid" ]
}
own_display_gone() { ! kill -0 "$own_display_pid" 2>/dev/null; }
own_display_settled() { own_display_up "$1" || own_display_gone; }

start_own_display() {
  local display
  for display in $(seq 199 -1 100); do
    [ -e "/tmp/.X$display-lock" ] && continue
    # -noreset: by default an X server resets itself whenever its last client leaves, and drops
    # the connections that arrive meanwhile. The tests' own short-lived clients (xdotool, xwd)
    # are often the only ones, so a Wine program connecting beside them would be dropped now and
    # then (Wine's desktop process then loads no display driver); a desktop's X server, with its
    # window manager always connected, never resets like that.
    Xvfb ":$display" -nolisten tcp -noreset -screen 0 "${own_display_screen:-1280x1024x24}" >/dev/null 2>&1 &
    own_display_pid=$!
    if until_true 20 own_display_settled "$display" && own_display_up "$display"; then
      export DISPLAY=":$display"
      return 0
    fi
    stop_own_display
  done
  return 1
}

stop_own_display() {
  [ -n "$own_display_pid" ] || return 0
  kill "$own_display_pid" 2>/dev/null
  wait "$own_display_pid" 2>/dev/null
  own_display_pid=""
}

# xdotool warns on every key and button that a server without a window manager focuses no
# window; nothing else it says is dropped.
xdotool() { command xdotool "$@" 2> >(grep -v 'XGetInputFocus returned the focused window' >&2); }
