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

mkdir -p "$prefix"
(
  flock 9
  # One server per prefix that outlives each program keeps start-up cheap; it leaves by itself
  # when idle. No child may inherit the lock, or the next caller would wait for it to exit.
  pidfile="$prefix.wineserver"
  pid=$(cat "$pidfile" 2>/dev/null || true)
  state=$( [ -n "$pid" ] && ps -o stat= -p "$pid" 2>/dev/null || true)
  if [ -z "$state" ] || [[ "$state" == Z* ]]; then
    setsid wineserver -f -p60 </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$pidfile"
  fi
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"

exec wine "$@"
