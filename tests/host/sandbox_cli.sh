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
no_bubblewrap &
pids+=($!)
fail=0
for pid in "${pids[@]}"; do wait "$pid" || fail=1; done
[ "$fail" = 1 ] || rm -rf "$scratch"
exit $fail
