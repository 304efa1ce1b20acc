#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe [ARGS...]
#
# Runs a Windows program under Wine in the build's own prefix. One wineserver per prefix, started
# detached with Wine's own services (wineboot) by the first caller, outlives each program so later
# ones start in a fraction of a second; it leaves by itself a minute after its last program.
# Beside the prefix:
#   PREFIX.lock          held while a caller checks, starts or replaces the server
#   PREFIX.runs          held shared by every program for as long as it runs
#   PREFIX.wineserver    the server's pid and start time; its mtime is the last program's start
#   PREFIX.wineserver.log, PREFIX.wineboot.log   what the server and the last wineboot printed
#
# With WINE_RUN_OWN_SERVER=1 (gaugehost's sandbox, host/gaugehost.sh.in, runs it so) the program
# gets a wineserver of its own instead, shared by every process it starts and by no other
# program: its /tmp, where Wine keeps the server's socket, is the sandbox's own, and the server
# ends with the sandbox. Only making a new prefix, under PREFIX.lock, is shared with the others.
set -euo pipefail

if [ $# -lt 2 ] || [ -z "$1" ]; then
  echo "usage: wine-run.sh PREFIX PROGRAM [ARGS...] (PREFIX: the build's own Wine prefix)" >&2
  exit 2
fi
prefix=$(realpath -m "$1")
shift

export WINEPREFIX="$prefix"
export WINEARCH=win32
# No debugger is ever started for a crashing program: winedbg would wait for a terminal.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
# Programs run without a display, whatever the caller's; the window tests name their own X
# server in WINE_RUN_DISPLAY (":42"), which the program gets as DISPLAY.
if [ -n "${WINE_RUN_DISPLAY:-}" ]; then
  export DISPLAY=$WINE_RUN_DISPLAY
else
  unset DISPLAY
fi

persistence=60  # seconds the server stays after its last program
server_file="$prefix.wineserver"
server_log="$prefix.wineserver.log"
wineboot_log="$prefix.wineboot.log"

fail() {
  echo "wine-run.sh: $*" >&2
  exit 1
}

# Runs a command detached from everything the caller holds open: 0 from /dev/null, 1 and 2 to
# the log $1. A test runner waits until every copy of a test's output is closed, so the long-lived
# server and the services that wineboot starts must hold none, nor this script's locks.
detached() {
  local log=$1 fd
  shift
  for fd in /proc/$BASHPID/fd/*; do
    fd=${fd##*/}
    [ "$fd" -gt 2 ] && eval "exec $fd>&-"
  done
  exec "$@" </dev/null >>"$log" 2>&1
}

# The start time of living process $1, in clock ticks since boot (field 22 of /proc/PID/stat);
# empty when there is none. A pid is reused; a pid with its start time names one process.
start_time() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  set -- ${stat##*) }  # the fields after the command name, which may hold spaces
  case $1 in Z | X) return 0 ;; esac
  echo "${20}"
}

# The server this script started for the prefix is still the process it started.
server_alive() {
  local pid start
  read -r pid start 2>/dev/null <"$server_file" || return 1
  [ -n "$start" ] && [ "$(start_time "$pid")" = "$start" ]
}

# wineserver takes its lock before it listens, and a second server or a client that finds the
# lock taken waits for the holder; so the server is ready for wineboot once it holds a lock.
holds_lock() {
  local number type kind access pid rest
  while read -r number type kind access pid rest; do
    [ "$type" != POSIX ] || [ "$pid" != "$1" ] || return 0
  done </proc/locks
  return 1
}

start_server() {
  : >"$server_log"
  ( detached "$server_log" setsid wineserver -f -p"$persistence" ) &
  local pid=$! status
  echo "$pid $(start_time "$pid")" >"$server_file"
  until holds_lock "$pid"; do
    if [ -z "$(start_time "$pid")" ]; then
      rm -f "$server_file"
      wait "$pid" && status=0 || status=$?
      [ "$status" = 2 ] &&
        fail "another wineserver serves $prefix, one this script did not start; stop it with: WINEPREFIX=$prefix wineserver -k"
      fail "the wineserver for $prefix left at once (exit $status); its output is in $server_log"
    fi
    sleep 0.01
  done
}

# The shared server with Wine's services (or a new prefix made) before the first program.
start_shared_server() {
  start_server
  local boot=()
  [ -f "$prefix/system.reg" ] || boot=(-i)
  run_wineboot "${boot[@]}"
}

# Runs wineboot ARGS... with its output in $wineboot_log, or stops the run naming that file.
# Wine's services, and whatever making the prefix shows, start without the program's display:
# they outlive it, and nothing of theirs belongs on it.
run_wineboot() {
  echo "$(date '+%F %T') wineboot${*:+ $*} in $prefix" >"$wineboot_log"
  if ! ( unset DISPLAY; WINEDEBUG=fixme-all detached "$wineboot_log" wineboot "$@" ); then
    wineserver -k 2>/dev/null || true
    rm -f "$server_file"
    fail "wineboot${*:+ $*} failed in $prefix; its output is in $wineboot_log"
  fi
}

# With a server of its own, the first program in a new prefix makes it, under PREFIX.lock, with
# a server that saves the new registry as it leaves, a few seconds after wineboot ends (a server
# that the sandbox ends would save nothing); the next program waits for it.
make_prefix() {
  [ ! -f "$prefix/system.reg" ] || return 0
  run_wineboot -i
  wineserver -w
}

# A server of this program's own, started as the shared one is and recorded in the sandbox's /tmp.
own_server() {
  [ -d "$prefix" ] || mkdir -p "$prefix"
  exec 9>>"$prefix.lock"
  flock 9
  server_file=$(mktemp /tmp/wine-run.wineserver.XXXXXX)
  make_prefix
  # Closing the lock's only descriptor lets it go.
  exec 9>&- 8>/dev/null
  server_log=$server_file.log
  wineboot_log=$server_file.wineboot.log
  start_server
  # The program needs none of Wine's services: no service manager, so no devices and no plug
  # and play either, which a new server would start before the program (half a second).
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;services.exe=d"
  # Wine's boot program, which Wine starts before the program, stays: it fills in the system's
  # shared page (the processor's features), the hardware keys and the computer's name, which
  # the program and module code read (docs/sandbox.md).
}

shared_server() {
  mkdir -p "$prefix"
  exec 8>>"$prefix.runs" 9>>"$prefix.lock"
  flock 9
  # The server leaves once it has had no program for $persistence seconds, and a program counts
  # from when it connects. So the server is safe to use while a program runs (it stays until
  # $persistence seconds after that one ends), or when the last program started less than half
  # that time ago (it cannot have been idle for longer). Otherwise it may leave while this
  # program connects, and Wine would then start a server of its own that holds this program's
  # output: the idle server is replaced.
  if flock -n -x 8; then running=0; else running=1; fi
  flock -s 8
  last_start=$(stat -c %Y "$server_file" 2>/dev/null || echo 0)
  if ! server_alive || { [ "$running" = 0 ] && (( $(date +%s) - last_start >= persistence / 2 )); }; then
    # With no program running, whatever server the prefix has can go: an idle one of ours, or one
    # that Wine or an older runner started.
    [ "$running" = 1 ] || wineserver -k 2>/dev/null || true
    start_shared_server
  fi
  touch "$server_file"
  flock -u 9
  exec 9>&-
}

if [ "${WINE_RUN_OWN_SERVER:-}" = 1 ]; then own_server; else shared_server; fi

# The program keeps descriptor 8, and with it its share of PREFIX.runs, until it ends.
export WINEDEBUG=-all
# Wine ends a program at once on SIGTERM or SIGHUP, with nothing cleaned up, and turns SIGINT
# into Ctrl+C, which the program can answer. So this script stays the program's parent and
# passes each of the three on as SIGINT; the program ends in its own time and its exit status
# is this script's. (A terminal's Ctrl+C reaches the program directly as well.) A terminal
# that closes sends SIGHUP to every process of the command at once, and a kill of the command's
# process group SIGTERM: the program runs with both ignored (an ignored signal stays ignored
# across exec, and Wine leaves those alone), so it hears of them only from this script, as
# Ctrl+C, and cleans up as it does then.
pass_on() {
  kill -INT "$program" 2>/dev/null || true
  interrupted=1
}
trap pass_on TERM HUP INT
if [ -n "${DISPLAY:-}" ]; then
  # As its display goes away, the X library has every Wine process on it (the program's window,
  # Wine's desktop process) print its farewell and end: one line when the connection was cut,
  # two when reading it failed otherwise (each line ending in a carriage return). The program
  # itself says it once, in its own words, naming the display. The filter outlives signals, so
  # nothing after them is lost.
  exec 7> >(trap '' INT TERM HUP; exec grep --line-buffered -vxE \
    -e 'X connection to .* broken \(explicit kill or server shutdown\)\.'$'\r''?' \
    -e 'XIO:  fatal IO error [0-9]+ \(.*\) on X server ".*"'$'\r''?' \
    -e '      after [0-9]+ requests \([0-9]+ known processed\) with [0-9]+ events remaining\.'$'\r''?' >&2)
  filter=$!
  (trap '' HUP TERM; exec wine "$@") <&0 2>&7 7>&- &
  program=$!
  exec 7>&-
else
  filter=
  (trap '' HUP TERM; exec wine "$@") <&0 &
  program=$!
fi
# A wait cut short by a signal returns 128 + the signal at once, whether or not the program has
# ended meanwhile: the wait is made again, which gives the program's own status once it has
# ended (127: it was given already, just before the signal came).
status=1
while :; do
  interrupted=0
  wait "$program" && got=0 || got=$?
  [ "$got" = 127 ] && break
  status=$got
  [ "$interrupted" = 1 ] || break
done
# The filter ends once every Wine process that holds its other end has.
[ -z "$filter" ] || wait "$filter" 2>/dev/null || true
exit "$status"
