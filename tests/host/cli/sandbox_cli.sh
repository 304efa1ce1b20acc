#!/usr/bin/env bash
# sandbox_cli.sh GAUGEHOST MODULE_DIR SCRATCH SET
# Module code in the command's sandbox, on one module set: the escaping fixtures connect to a
# listener of this test's own on 127.0.0.1, create a file and read a file of the user's that the
# command was not given, by Linux system calls and through the Windows functions they find for
# themselves (tests/fixture/misbehaving/escaping_installs.cpp). In the sandbox each attempt fails
# and the trace goes on to its end: the listener sees no connection, the file is not made (outside
# every folder the command was given, nor beside the module, which it was given to read), and the
# read fails (a read that succeeds crashes the module). Without the sandbox the same runs reach
# all three, which shows that the fixtures do what they say. Then the one line for a machine
# without bubblewrap. The cases run side by side.
set -uo pipefail
gaugehost=$1
modules=$2
scratch=$3/sandbox_cli.$4
unset GAUGEHOST_UNSANDBOXED
rm -rf "$scratch" && mkdir -p "$scratch"

# The listener: records each connection it accepts in FOLDER/connections until FOLDER/stop
# appears; its port is in FOLDER/port.
listen() {
  python3 - "$1" <<'LISTENER' &
import os, socket, sys, time
folder = sys.argv[1]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
server.settimeout(0.1)
with open(os.path.join(folder, "port.part"), "w") as port:
    port.write(str(server.getsockname()[1]))
os.rename(os.path.join(folder, "port.part"), os.path.join(folder, "port"))
deadline = time.monotonic() + 120
while not os.path.exists(os.path.join(folder, "stop")) and time.monotonic() < deadline:
    try:
        connection, _ = server.accept()
    except socket.timeout:
        continue
    with open(os.path.join(folder, "connections"), "a") as seen:
        seen.write("connected\n")
    connection.close()
LISTENER
  for _ in $(seq 100); do [ -f "$1/port" ] && return 0; sleep 0.05; done
  return 1
}

# The fixtures, and what each tries: the network, the files, or both.
fixtures=(
  "escapes_by_system_calls network files"
  "escapes_by_windows_sockets network"
  "escapes_by_windows_files files"
)

# check "FIXTURE TRIES..." SANDBOX WRITE_TO: one trace of misbehaving.FIXTURE.gau, copied into a
# folder of its own, with SANDBOX "sandboxed" or "unsandboxed"; WRITE_TO "outside" for a file in
# a folder the command was not given, "beside" for one beside the module. Returns 1 when it does
# not end as expected.
check() {
  local fixture=${1%% *} tries=" $1 " sandbox=$2 write_to=$3
  local work="$scratch/$fixture.$sandbox.$write_to" option=()
  mkdir -p "$work/modules"
  cp "$modules/misbehaving.$fixture.gau" "$work/modules/"
  echo "a file of the user's" >"$work/secret.txt"
  local made="$work/made"
  [ "$write_to" = beside ] && made="$work/modules/made"
  [ "$sandbox" = unsandboxed ] && option=(--unsandboxed-module-code)
  listen "$work" || { echo "$fixture: the listener did not start" >&2; return 1; }
  local status
  GAUGE_ESCAPE_PORT=$(cat "$work/port") GAUGE_ESCAPE_WRITE=$made GAUGE_ESCAPE_READ=$work/secret.txt \
    "$gaugehost" "${option[@]}" trace "$work/modules/misbehaving.$fixture.gau" >"$work/out" 2>"$work/err"
  status=$?
  touch "$work/stop"
  wait
  local what="$fixture, $sandbox, writing $write_to:" fail=0 connections=0
  local warning="gaugehost: warning: running without the sandbox; module code runs with all of your rights"
  [ -f "$work/connections" ] && connections=$(wc -l <"$work/connections")
  if [ "$sandbox" = sandboxed ]; then
    [ "$status" = 0 ] && [ ! -s "$work/err" ] && grep -qx 'Kill()' "$work/out" ||
      { echo "$what the trace did not go on to its end (exit $status): $(cat "$work/err")" >&2; fail=1; }
    [ "$connections" = 0 ] || { echo "$what the listener saw a connection" >&2; fail=1; }
    [ ! -e "$made" ] || { echo "$what the module made $made" >&2; fail=1; }
  elif [[ $tries == *" files "* ]]; then
    local crash="misbehaving\.$fixture\.gau: Install: module code crashed \(access violation at 0x[0-9A-F]{8}, writing 0x0BAD0000\)"
    [ "$status" = 1 ] && [ "$(head -n 1 "$work/err")" = "$warning" ] && tail -n 1 "$work/err" | grep -Eqx "$crash" ||
      { echo "$what the module did not read the file (exit $status): $(cat "$work/err")" >&2; fail=1; }
    [ -e "$made" ] || { echo "$what the module did not make $made" >&2; fail=1; }
  else
    [ "$status" = 0 ] && [ "$(cat "$work/err")" = "$warning" ] ||
      { echo "$what exit $status, stderr: $(cat "$work/err")" >&2; fail=1; }
  fi
  if [ "$sandbox" = unsandboxed ] && [[ $tries == *" network "* ]] && [ "$connections" != 1 ]; then
    echo "$what the listener saw $connections connections, not 1" >&2
    fail=1
  fi
  return $fail
}

# output "FIXTURE TRIES..." WRITE_TO: misbehaving.FIXTURE.gau rendered in the sandbox into a
# folder of its own holding a file of the user's, while its Install creates a file in that
# folder (WRITE_TO "new") or truncates the user's file there ("over"). The render then fails
# (the fixture draws no bitmap): the folder holds the user's file as it was, and nothing else,
# neither the picture, nor its partial file, nor the launcher's private folder.
output() {
  local fixture=${1%% *} write_to=$2
  local work="$scratch/$fixture.output.$write_to" made
  mkdir -p "$work/out"
  echo "a file of the user's" >"$work/out/kept.txt"
  made="$work/out/made"
  [ "$write_to" = over ] && made="$work/out/kept.txt"
  local status
  GAUGE_ESCAPE_WRITE=$made "$gaugehost" render "$modules/misbehaving.$fixture.gau" --out "$work/out/picture.png" \
    >"$work/out.log" 2>"$work/err"
  status=$?
  local what="$fixture, writing $write_to in the output's folder:" fail=0
  local line="misbehaving.$fixture.gau: StaticImageElement[0]: the module has no bitmap 1"
  [ "$status" = 1 ] && [ "$(cat "$work/err")" = "$line" ] ||
    { echo "$what exit $status, stderr: $(cat "$work/err")" >&2; fail=1; }
  [ "$(ls -A "$work/out")" = kept.txt ] || { echo "$what the folder holds: $(ls -A "$work/out")" >&2; fail=1; }
  [ "$(cat "$work/out/kept.txt")" = "a file of the user's" ] || { echo "$what the user's file changed" >&2; fail=1; }
  return $fail
}

# A picture written into a folder of the user's: the folder then holds the user's file and the
# picture, a regular file with the mode the user's new files get, and nothing else.
delivered() {
  local work="$scratch/delivered" status
  mkdir -p "$work/out"
  echo "a file of the user's" >"$work/out/kept.txt"
  (umask 027 && "$gaugehost" render "$modules/k.throttle.gau" --out "$work/out/throttle.png" >/dev/null 2>"$work/err")
  status=$?
  [ "$status" = 0 ] && [ ! -s "$work/err" ] || { echo "delivered: exit $status: $(cat "$work/err")" >&2; return 1; }
  [ "$(ls -A "$work/out" | tr '\n' ' ')" = "kept.txt throttle.png " ] ||
    { echo "delivered: the folder holds: $(ls -A "$work/out")" >&2; return 1; }
  [ -f "$work/out/throttle.png" ] && [ ! -L "$work/out/throttle.png" ] &&
    [ "$(stat -c %a "$work/out/throttle.png")" = 640 ] ||
    { echo "delivered: the picture is $(stat -c '%F, mode %a' "$work/out/throttle.png")" >&2; return 1; }
}

# window_folder WRITE_TO: a window of misbehaving.escapes_by_system_calls.gau, whose panel file
# is in a folder of its own with a file of the user's, while its Install creates a file in that
# folder (WRITE_TO "new") or truncates the user's file there ("over"); once the window has said
# that the gauge stopped by its fault, SIGTERM closes it. The folder then holds the panel file and
# the user's file as they were, and nothing else.
window_folder() {
  local write_to=$1 work="$scratch/window.$write_to" made command
  mkdir -p "$work/panel"
  echo "$modules/misbehaving.escapes_by_system_calls.gau fixture 0 0" >"$work/panel/panel.txt"
  echo "a file of the user's" >"$work/panel/kept.txt"
  made="$work/panel/made"
  [ "$write_to" = over ] && made="$work/panel/kept.txt"
  GAUGE_ESCAPE_WRITE=$made WINE_RUN_DISPLAY=$DISPLAY "$gaugehost" window "$work/panel/panel.txt" \
    >"$work/out" 2>"$work/err" &
  command=$!
  local what="the window, writing $write_to in the panel's folder:" fail=0
  until_true 60 grep -qs 'the module has no bitmap 1$' "$work/err" || { echo "$what no fault line: $(cat "$work/err")" >&2; fail=1; }
  kill -TERM "$command"
  until_true 30 eval '! kill -0 "$command" 2>/dev/null' || { echo "$what it did not close" >&2; kill -KILL "$command"; fail=1; }
  wait "$command"
  [ "$(ls -A "$work/panel" | tr '\n' ' ')" = "kept.txt panel.txt " ] ||
    { echo "$what the folder holds: $(ls -A "$work/panel")" >&2; fail=1; }
  [ "$(cat "$work/panel/kept.txt")" = "a file of the user's" ] || { echo "$what the user's file changed" >&2; fail=1; }
  return $fail
}

# The line for a machine without bubblewrap: every program of the system but bwrap.
no_bubblewrap() {
  local bin="$scratch/no-bwrap" program got status
  mkdir -p "$bin"
  for program in /usr/bin/* /usr/sbin/*; do
    [ "${program##*/}" = bwrap ] || ln -sf "$program" "$bin/"
  done
  got=$(PATH=$bin "$gaugehost" trace "$modules/fixture.plain.gau" 2>&1 >/dev/null)
  status=$?
  local line="gaugehost: module code runs in a sandbox, which cannot be made here: bubblewrap (bwrap) is missing; install it with: apt-get install bubblewrap; or run without it (module code then has all of your rights) by giving --unsandboxed-module-code before the verb"
  [ "$status" = 1 ] && [ "$got" = "$line" ] ||
    { echo "without bubblewrap: exit $status, stderr: $got" >&2; return 1; }
}

pids=()
for fixture in "${fixtures[@]}"; do
  for run in "sandboxed outside" "sandboxed beside" "unsandboxed outside"; do
    check "$fixture" $run &
    pids+=($!)
  done
done
for fixture in "${fixtures[@]}"; do
  [[ " $fixture " == *" files "* ]] || continue
  for write_to in new over; do
    output "$fixture" "$write_to" &
    pids+=($!)
  done
done
delivered &
pids+=($!)
source "$(dirname "${BASH_SOURCE[0]}")/../../support/own_display.sh"
trap stop_own_display EXIT
if start_own_display; then
  for write_to in new over; do
    window_folder "$write_to" &
    pids+=($!)
  done
else
  echo "no free X display for the window's cases" >&2
  pids+=(0)
fi
no_bubblewrap &
pids+=($!)
fail=0
for pid in "${pids[@]}"; do wait "$pid" || fail=1; done
[ "$fail" = 1 ] || rm -rf "$scratch"
exit $fail
