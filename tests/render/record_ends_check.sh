#!/usr/bin/env bash
# record_ends_check.sh MODULE_DIR WORK_DIR -- GAUGEHOST...
# Every way a recording ends before it is done leaves nothing of its output: a profile over the
# limit is refused with one line before any frame; a recording stopped midway by SIGINT or
# SIGTERM to the command, or by a terminal's hangup, ends with one line and status 130, and one
# whose worker is killed midway ends with status 1; in each case, for an animated PNG and for a
# GIF, neither the output nor any temporary file of it is left. A command killed outright
# (SIGKILL, which nothing can answer) takes every process of its sandbox with it.
set -euo pipefail
set -m  # background jobs keep SIGINT: a shell without job control starts them ignoring it
source "$(dirname "${BASH_SOURCE[0]}")/../support/gaugehost_check.sh"
start_check "$@"
out=$work/out.png
# Anything of the output: the file or its temporaries.
leftovers() { ls -A "$work" | grep -E '^out\.' || true; }

printf '%s\n' "$modules/VELK_TORVANE_RPM.gau VELK_TORVANE_RPM 0 0" \
  "$modules/Quon.Oil.gau quon.oil 310 0" "set 154=65536" >panel.txt

# Over the limit: PROFILE LINES, OPTIONS, the line expected.
printf '0 135=0\n100000 135=10\n' >long.txt
printf '0 135=0\n1e9 135=10\n' >endless.txt
printf '0 135=0\n61 135=10\n' >minute.txt
cases=(
  "long.txt||$out: cannot record long.txt: it lasts 100000 seconds, over the limit of 600 seconds (--max-seconds N sets another)"
  "endless.txt|--max-seconds 86400|$out: cannot record endless.txt: it lasts 1000000000 seconds, over the limit of 86400 seconds (--max-seconds N sets another)"
  "minute.txt|--max-seconds 60|$out: cannot record minute.txt: it lasts 61 seconds, over the limit of 60 seconds (--max-seconds N sets another)"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r profile options expected <<<"$entry"
  status=0
  # shellcheck disable=SC2086
  "${gaugehost[@]}" record panel.txt --profile "$profile" --fps 5 $options --out "$out" >/dev/null 2>err.txt ||
    status=$?
  [ "$status" = 1 ] || fail "$profile: exit status $status, expected 1"
  [ "$(cat err.txt)" = "$expected" ] || fail "$profile: stderr was: $(cat err.txt)"
  [ -z "$(leftovers)" ] || fail "$profile: left $(leftovers)"
done

# The worker of the recording running now (its command line names the output).
worker_pid() {
  local p
  for p in /proc/[0-9]*; do
    case "$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)" in
      *--worker*"$out"*) echo "${p#/proc/}" && return 0 ;;
    esac
  done
}

# Stopped midway: HOW (INT, TERM: a signal to the command; hangup: SIGHUP to each of its
# processes, as from a terminal that closes; worker: the worker killed), the status and the
# last line expected. The profile takes far longer than the test waits.
printf '0 135=0 147=0\n3000 135=3000 147=11700\n' >slow.txt
round=0
stops=(
  "INT|130|$out: recording stopped on request; nothing written"
  "TERM|130|$out: recording stopped on request; nothing written"
  "hangup|130|$out: recording stopped on request; nothing written"
  "worker|1|"
)
for entry in "${stops[@]}" "${stops[@]}"; do
  IFS='|' read -r how want_status want_line <<<"$entry"
  # The first round writes an animated PNG, the second a GIF.
  if [ "$((round++))" -ge "${#stops[@]}" ]; then
    out=$work/out.gif
    want_line=${want_line/out.png/out.gif}
  fi
  "${gaugehost[@]}" record panel.txt --profile slow.txt --fps 5 --max-seconds 3000 --out "$out" \
    >/dev/null 2>err.txt &
  command=$!
  # Midway: the temporary file holds some frames (the first alone is over 100 kB).
  for ((i = 0; i < 600; i++)); do
    [ "$(stat -c %s "$out.part" 2>/dev/null || echo 0)" -gt 300000 ] && break
    kill -0 "$command" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$out.part" ] || { kill -KILL "$command" 2>/dev/null; fail "$how $out: the recording did not start within 60 s"; }
  if [ "$how" = worker ]; then
    worker=$(worker_pid)
    [ -n "$worker" ] || fail "no worker found"
    kill -KILL "$worker"
  elif [ "$how" = hangup ]; then
    # A terminal that closes: SIGHUP to every process of the command at once.
    kill -HUP -- -"$command"
  else
    kill -"$how" "$command"
  fi
  # Ends within 30 s.
  for ((i = 0; i < 300; i++)); do
    kill -0 "$command" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$command" 2>/dev/null; then
    kill -KILL "$command"
    fail "$how $out: the command did not end within 30 s"
  fi
  status=0
  wait "$command" || status=$?
  [ "$status" = "$want_status" ] || fail "$how $out: exit status $status, expected $want_status; stderr: $(cat err.txt)"
  if [ -n "$want_line" ]; then
    [ "$(tail -n 1 err.txt)" = "$want_line" ] || fail "$how $out: stderr was: $(cat err.txt)"
  else
    [ "$(wc -l <err.txt)" = 1 ] || fail "$how $out: expected one line, stderr was: $(cat err.txt)"
  fi
  [ -z "$(leftovers)" ] || fail "$how $out: left $(leftovers)"
done

# Killed outright: the worker, and with it every process of the command's sandbox, ends within
# 10 s (a partial output is then left: nothing is there to remove it).
out=$work/out.png
"${gaugehost[@]}" record panel.txt --profile slow.txt --fps 5 --max-seconds 3000 --out "$out" >/dev/null 2>err.txt &
command=$!
# tenths N CHECK: CHECK every tenth of a second until it holds, N times at most.
tenths() {
  local i
  for ((i = 0; i < $1; i++)); do
    "$2" && return 0
    sleep 0.1
  done
  return 1
}
worker_running() { [ -n "$(worker_pid)" ]; }
worker_gone() { [ -z "$(worker_pid)" ]; }
tenths 600 worker_running || fail "killed: no worker within 60 s"
kill -KILL "$command"
wait "$command" || true
tenths 100 worker_gone || fail "killed: the worker outlived its command"
rm -f "$out.part"
