#!/usr/bin/env bash
# record_ends_check.sh MODULE_DIR WORK_DIR -- GAUGEHOST...
# (record_ends_check.sh --stop HOW VERB NAME MODULE_DIR WORK_DIR -- GAUGEHOST...: one stop alone,
# in WORK_DIR as it is; the script runs every stop that way, side by side.)
# Every way a recording ends before it is done leaves nothing of its output: a profile over the
# limit is refused with one line before any frame; a recording stopped midway by SIGINT, SIGTERM
# or SIGHUP to the command or to its whole process group ends with its one line and status 130,
# and one whose worker is killed midway ends with status 1; in each case, for an animated PNG and
# for a GIF, neither the output nor any temporary file of it is left (nor, once they have all
# ended, the launcher's private folder of any command), nor any process of the
# command's (the GIF writer's neither). trace and render stopped the same ways end with their
# one line and status 130. The stops run side by side. A command killed outright (SIGKILL, which
# nothing can answer) takes every process of its sandbox with it.
set -euo pipefail
set -m  # background jobs keep SIGINT: a shell without job control starts them ignoring it
source "$(dirname "${BASH_SOURCE[0]}")/../../support/gaugehost_check.sh"
one_stop=()
if [ "$1" = --stop ]; then
  one_stop=("$2" "$3" "$4")
  shift 4
  modules=$1
  work=$2
  shift 3
  gaugehost=("$@")
  cd "$work"
else
  start_check "$@"
fi
out=$work/out.png
# The partial file of output $1 while its command runs, in the launcher's private folder (the
# sandbox's writes land there; see docs/sandbox.md).
partial() { echo "$work"/.gaugehost-*/upper/"${1##*/}.part"; }
# Anything of the output: the file or its temporaries.
leftovers() { ls -A "$work" | grep -E '^out\.' || true; }

# The files every stop reads are written once, before any stop starts: a stop that wrote them
# again would meet the others reading them half written.
if [ ${#one_stop[@]} = 0 ]; then
printf '%s\n' "$modules/VELK_TORVANE_RPM.gau VELK_TORVANE_RPM 0 0" \
  "$modules/Quon.Oil.gau quon.oil 310 0" "set 154=65536" >panel.txt
printf '0 135=0 147=0\n3000 135=3000 147=11700\n' >slow.txt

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
fi

# Every process that carries MARK (the GIF writer's too).
source "$(dirname "${BASH_SOURCE[0]}")/../../support/marked_processes.sh"
marked() { marked_processes "RECORD_ENDS_RUN=$1"; }

# The worker of the command whose processes carry MARK.
worker_pid() {
  local pid
  for pid in $(marked "$1"); do
    tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q -- '--worker' && echo "$pid" && return 0
  done
}

# stop HOW VERB OUT: the verb started, stopped midway by HOW (INT, TERM, HUP: that signal to the
# command; group-INT, group-TERM, group-HUP: to its whole process group, as a terminal's Ctrl+C,
# a terminal that closes, or a kill of the group; terminal-ctrl-c, terminal-closes: the command
# on a terminal, Ctrl+C typed there, or the terminal closed; worker: the worker killed), and checked: it
# ends within 10 s with the status and the last line of its kind, leaves no output nor any
# temporary of it, and no process of the command's. record's profile takes far longer than the
# test waits; trace and render run a routine that loops (in a call limit longer than the test).
stop() {
  local how=$1 verb=$2 out=$3 mark=$$-$1-$2-${3##*/} want_status=130 want_line command
  local dir=$work/$mark
  mkdir -p "$dir"
  local err=$dir/err.txt
  local job=(env RECORD_ENDS_RUN="$mark")
  case $verb in
    record)
      want_line="$out: recording stopped on request; nothing written"
      job+=("${gaugehost[@]}" record panel.txt --profile slow.txt --fps 5 --max-seconds 3000 --out "$out")
      ;;
    *)
      want_line="gaugehost: stopped on request (Ctrl+C or a signal)"
      job+=(GAUGEHOST_CALL_LIMIT=600 "${gaugehost[@]}" "$verb" "$modules/misbehaving.install_loop.gau")
      [ "$verb" = render ] && job+=(--out "$out")
      ;;
  esac
  local keys
  if [[ $how == terminal-* ]]; then
    # On a terminal of its own (script's), whose keys come from a pipe: Ctrl+C is typed there,
    # and the terminal closes when script is killed.
    mkfifo "$dir/keys"
    script -qefc "$(printf '%q ' "${job[@]}") 2>$(printf '%q' "$err")" /dev/null <"$dir/keys" >/dev/null &
    command=$!
    exec {keys}>"$dir/keys"
  else
    "${job[@]}" >/dev/null 2>"$err" &
    command=$!
  fi
  [ "$how" = worker ] && want_status=1 && want_line=""
  # A closed terminal takes the status with it.
  [ "$how" = terminal-closes ] && want_status=""
  # Midway: the worker runs, and a recording's temporary file holds some frames (the first
  # alone is over 100 kB).
  midway() {
    [ -n "$(worker_pid "$mark")" ] || return 1
    [ "$verb" != record ] || [ "$(stat -c %s "$(partial "$out")" 2>/dev/null || echo 0)" -gt 300000 ]
  }
  local i
  for ((i = 0; i < 600; i++)); do
    midway && break
    kill -0 "$command" 2>/dev/null || break
    sleep 0.1
  done
  midway || { kill -KILL "$command" 2>/dev/null; fail "$how $verb $out: did not get midway within 60 s: $(cat "$err")"; }
  # A trace or a render has made its first module calls.
  [ "$verb" = record ] || sleep 0.5
  local processes
  processes=$(marked "$mark")
  case $how in
    worker) kill -KILL "$(worker_pid "$mark")" ;;
    terminal-ctrl-c) printf '\003' >&"$keys" ;;
    terminal-closes) kill -KILL "$command" ;;
    group-*) kill -"${how#group-}" -- -"$command" ;;
    *) kill -"$how" "$command" ;;
  esac
  for ((i = 0; i < 100; i++)); do
    kill -0 "$command" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$command" 2>/dev/null; then
    kill -KILL "$command"
    fail "$how $verb $out: the command did not end within 10 s"
  fi
  local status=0
  wait "$command" || status=$?
  # Every process of the command's has ended with it (the GIF writer's too), and only then has
  # said all it says: a terminal that closes ends script at once, while the command behind it
  # is still writing its last line.
  local pid
  for ((i = 0; i < 100; i++)); do
    local left=""
    for pid in $processes $(marked "$mark"); do kill -0 "$pid" 2>/dev/null && left="$left $pid"; done
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -z "$left" ] || fail "$how $verb $out: still running:$(for p in $left; do tr '\0' ' ' 2>/dev/null <"/proc/$p/cmdline"; echo; done)"
  [ -z "$want_status" ] || [ "$status" = "$want_status" ] || fail "$how $verb $out: exit status $status, expected $want_status; stderr: $(cat "$err")"
  if [ -n "$want_line" ]; then
    [ "$(cat "$err")" = "$want_line" ] || fail "$how $verb $out: stderr was: $(cat "$err")"
  else
    [ "$(wc -l <"$err")" = 1 ] || fail "$how $verb $out: expected one line, stderr was: $(cat "$err")"
  fi
  [ -z "$(ls -A "$work" | grep -xF -e "${out##*/}" -e "${out##*/}.part" || true)" ] &&
    [ -z "$(ls -A "$work" | grep -F "${out##*/}." || true)" ] || fail "$how $verb $out: left $(ls -A "$work" | grep -F "${out##*/}")"
  rm -rf "$dir"
}

# From here every check is said by fail: processes that end at their own moment (a signal to
# one already gone, a terminal whose program has ended) are no reason to stop in silence.
set +e
if [ ${#one_stop[@]} = 3 ]; then
  stop "${one_stop[0]}" "${one_stop[1]}" "$work/${one_stop[2]}"
  exit 0
fi
failed=0
for how in INT TERM HUP group-INT group-TERM group-HUP terminal-ctrl-c terminal-closes worker; do
  for target in "record out-$how.png" "record out-$how.gif" "trace out-$how.trace" "render out-$how.render.png"; do
    read -r verb name <<<"$target"
    [ "$how" = worker ] && [ "$verb" != record ] && continue
    # A few at a time: each starts a sandbox and a Wine server of its own.
    while [ "$(jobs -rp | wc -l)" -ge 6 ]; do wait -n || failed=1; done
    bash "${BASH_SOURCE[0]}" --stop "$how" "$verb" "$name" "$modules" "$work" -- "${gaugehost[@]}" \
      >"$work/stop-$how-$verb-${name##*.}.log" 2>&1 &
  done
done

# Killed outright: the worker, and with it every process of the command's sandbox, ends within
# 10 s (the launcher's private folder, with the partial output, is then left: nothing is there
# to remove it).
out=$work/out.png
RECORD_ENDS_RUN=$$-killed "${gaugehost[@]}" record panel.txt --profile slow.txt --fps 5 --max-seconds 3000 \
  --out "$out" >/dev/null 2>err.txt &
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
worker_running() { [ -n "$(worker_pid "$$-killed")" ]; }
worker_gone() { [ -z "$(worker_pid "$$-killed")" ]; }
partial_made() { [ -e "$(partial "$out")" ]; }
tenths 600 worker_running || fail "killed: no worker within 60 s"
tenths 600 partial_made || fail "killed: no partial output within 60 s"
kill -KILL "$command"
wait "$command" || true
tenths 100 worker_gone || fail "killed: the worker outlived its command"
killed=$(partial "$out")
killed=${killed%/upper/*}
[ -d "$killed" ] || fail "killed: no private folder with the partial output"
chmod -R u+rwx "$killed" && rm -rf "$killed"

while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
# No stop left the launcher's private folder either.
left=$(ls -A "$work" | grep '^\.gaugehost-' || true)
[ -z "$left" ] || { echo "a stop left the launcher's private folder: $left" >&2; failed=1; }
# What each stop said: a failure's line.
cat "$work"/stop-*.log >&2
exit "$failed"
