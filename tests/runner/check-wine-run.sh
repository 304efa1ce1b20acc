#!/usr/bin/env bash
# check-wine-run.sh RUNNER SCRATCH CASE
# One case of the Wine runner's handling of its server, in a scratch prefix of its own: a real
# wineserver, with wineboot and wine replaced by stand-ins on PATH, so that no Windows program
# runs. Prints what went wrong and exits non-zero when the runner does not do what CASE says.
set -euo pipefail
runner=$1 scratch=$2 case=$3
prefix="$scratch/$case/prefix"
rm -rf "$scratch/$case"
mkdir -p "$scratch/$case/bin" "$prefix"
export WINEPREFIX="$prefix"

# Stand-ins: wine says what it would run; wineboot succeeds unless WINEBOOT_FAILS is set.
cat >"$scratch/$case/bin/wine" <<'STANDIN'
#!/bin/sh
echo "wine $*"
STANDIN
cat >"$scratch/$case/bin/wineboot" <<'STANDIN'
#!/bin/sh
echo "wineboot $*: the stand-in"
[ -z "${WINEBOOT_FAILS:-}" ]
STANDIN
chmod +x "$scratch/$case/bin/wine" "$scratch/$case/bin/wineboot"
export PATH="$scratch/$case/bin:$PATH"

fail() {
  echo "$case: $*" >&2
  exit 1
}
run() {
  "$runner" "$prefix" program.exe --flag >"$scratch/$case/out" 2>"$scratch/$case/err" && status=0 || status=$?
}
server_pid() {
  read -r pid _ <"$prefix.wineserver" && echo "$pid"
}
is_wineserver() {
  tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -q wineserver
}
# The case's server ends with the case. It is killed outright: `wineserver -k` would wait a
# few seconds for it to save a registry that the stand-ins never wrote, in a scratch prefix.
stop_server() {
  local pid
  pid=$(server_pid 2>/dev/null) || return 0
  is_wineserver "$pid" && kill -KILL "$pid" 2>/dev/null
  return 0
}
trap stop_server EXIT
expect_ran() {
  [ "$status" = 0 ] || fail "the runner failed (exit $status): $(cat "$scratch/$case/err")"
  [ "$(cat "$scratch/$case/out")" = "wine program.exe --flag" ] || fail "the program did not run"
}

case $case in
  starts_server)
    run && expect_ran
    is_wineserver "$(server_pid)" || fail "no wineserver under the recorded pid"
    ;;
  reused_pid)
    # A living process under the recorded pid, started at another time than the one recorded.
    echo "$$ 1" >"$prefix.wineserver"
    run && expect_ran
    [ "$(server_pid)" != "$$" ] || fail "the runner took process $$ for its server"
    is_wineserver "$(server_pid)" || fail "no wineserver under the recorded pid"
    ;;
  recent_server_kept)
    run && expect_ran
    first=$(server_pid)
    run && expect_ran
    [ "$(server_pid)" = "$first" ] || fail "a server in use was replaced"
    ;;
  idle_server_replaced)
    run && expect_ran
    first=$(server_pid)
    touch -d '-40 seconds' "$prefix.wineserver"  # no program for 40 of the server's 60 seconds
    run && expect_ran
    [ "$(server_pid)" != "$first" ] || fail "a server that may be about to leave was used"
    ps -o stat= -p "$first" | grep -qv '^Z' && fail "the replaced server $first is still running"
    ;;
  wineboot_failure_named)
    WINEBOOT_FAILS=1 run
    [ "$status" = 1 ] || fail "exit $status, not 1"
    expected="wine-run.sh: wineboot -i failed in $prefix; its output is in $prefix.wineboot.log"
    [ "$(cat "$scratch/$case/err")" = "$expected" ] || fail "stderr: $(cat "$scratch/$case/err")"
    grep -q "wineboot -i: the stand-in" "$prefix.wineboot.log" || fail "wineboot's output is not in the log"
    [ ! -e "$prefix.wineserver" ] || fail "a server is still recorded after the failed start"
    ;;
  own_server)
    # A program in a sandbox of its own (a private /tmp, as gaugehost's has, with the runner and
    # the scratch folder bound over it wherever they lie) gets a server of its own, which ends
    # with the sandbox: the shared server is neither started nor recorded, and a
    # new prefix is made first.
    WINE_RUN_OWN_SERVER=1 bwrap --dev-bind / / --tmpfs /tmp --unshare-pid --as-pid-1 --die-with-parent --proc /proc \
      --ro-bind "$(dirname "$runner")" "$(dirname "$runner")" --bind "$scratch" "$scratch" -- \
      "$runner" "$prefix" program.exe --flag >"$scratch/$case/out" 2>"$scratch/$case/err" && status=0 || status=$?
    expect_ran
    [ ! -e "$prefix.wineserver" ] || fail "the shared server was recorded"
    grep -q "wineboot -i: the stand-in" "$prefix.wineboot.log" || fail "the new prefix was not made"
    ;;
  *)
    fail "no such case"
    ;;
esac
echo "$case: as expected"
