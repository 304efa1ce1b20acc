#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM.exe [ARGS...]
#
# Runs a Windows program under Wine in the build's own prefix. The first caller creates the
# prefix and starts one persistent wineserver, with their output thrown away, under a lock, so
# later programs start in a fraction of a second and nothing holds the caller's output open.
set -euo pipefail

if [ $# -lt 2 ] || [ -z "$1" ]; then
  echo "usage: wine-run.sh PREFIX PROGRAM [ARGS...] (PREFIX: the build's own Wine prefix)" >&2
  exit 2
fi
prefix=$(realpath -m "$1")
shift

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
unset DISPLAY

# Runs a command detached from everything the caller holds open: only /dev/null on 0, 1 and 2.
# A test runner waits until every copy of a test's output is closed, so the long-lived server and
# the services that wineboot starts must hold none.
detached() {
  local fd
  for fd in $(ls /proc/$BASHPID/fd); do
    [ "$fd" -gt 2 ] && eval "exec $fd>&-"
  done
  exec "$@" </dev/null >/dev/null 2>&1
}

mkdir -p "$prefix"
(
  flock 9
  # One server per prefix, started with Wine's own services by the first caller, outlives each
  # program and keeps start-up cheap; it leaves by itself when idle.
  pidfile="$prefix.wineserver"
  pid=$(cat "$pidfile" 2>/dev/null || true)
  state=$( [ -n "$pid" ] && ps -o stat= -p "$pid" 2>/dev/null || true)
  if [ -z "$state" ] || [[ "$state" == Z* ]]; then
    ( detached setsid wineserver -f -p60 ) &
    echo $! >"$pidfile"
    if [ -f "$prefix/system.reg" ]; then
      ( detached wineboot ) || true
    else
      ( detached wineboot -i ) || true
    fi
  fi
) 9>"$prefix.lock"

exec wine "$@"
