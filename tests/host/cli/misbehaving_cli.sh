#!/usr/bin/env bash
# misbehaving_cli.sh GAUGEHOST MODULE_DIR SCRATCH SET
# trace, render and inspect of the misbehaving fixtures of one module set: each ends with exactly
# its one line on stderr and nothing else there, exit status 1, no picture (nor any part of one)
# and no debugger; a looping routine is stopped by the call limit, whatever it wrote on the
# worker's board, and one that writes the board to look busy by the overall limit; a line that
# module code writes on the worker's channel, whatever it says, ends the run at once, named by
# the call that wrote it however many calls the worker made after it.
# inspect prints every record before the line: it reads them from the file and runs no module
# code itself. The window, which has no overall time limit (its user stops it), stops the
# looping routines that write the board back all the same, and ends at once on what module code
# writes on the channel.
# Every case runs side by side with the others, each verb at once, with the shortest call
# limit it allows: the default for a routine that ends (the limit is never reached), 1 second
# for one that loops.
set -uo pipefail
gaugehost=$1
modules=$2
scratch=$3/misbehaving_cli.$4
rm -rf "$scratch" && mkdir -p "$scratch"
results=$scratch.results
rm -rf "$results" && mkdir -p "$results"

# fixture | call limit (seconds; "" for the default) | the line that follows
# "misbehaving.FIXTURE.gau: " (an extended regular expression). {install+N} stands for the address
# N bytes into the fixture's Install, {entry+N} for the same in its entry point, {ImportTable} for
# that export's address: each set lays its code out its own way.
cases=(
  "install_crash||Install: module code crashed \(access violation at {install+2}, reading 0x00000000\)"
  "install_loop|1|Install: module code did not return within 1 second; the worker was stopped"
  "install_sets_df||Install left the direction flag set"
  "install_pops_esp||Install: module code crashed \(the worker died without a report, exit status 0x[0-9A-F]{8}\)"
  "install_int1||Install: module code crashed \(single step at {install+1}\)"
  "install_calls_null||Install: the module's code jumped to 0x00000000, where no code lies"
  "install_jumps_into_data||Install: the module's code jumped to {ImportTable}, in its own data"
  "install_returns_to_null||Install: the module's code returned to 0x00000000, where no code lies"
  "install_writes_own_code||Install: the module's code wrote to its own read-only code at {install+0}"
  "install_jumps_nowhere||Install: the module's code jumped to 0x7FFF0000, where no code lies"
  "install_damages_frstor||Install: module code crashed \(floating-point exception at 0x00000000\)"
  "install_calls_service_with_df||SendEvent: module code called it with the direction flag set, which the calling convention forbids"
  "install_damages_host_registers||Install: module code crashed \(access violation at {install+34}, reading 0x00000000\)"
  "install_damages_host_registers_then_is_refused||QueryElements: NULL is not an element of the gauge"
  "install_recurses||Install: module code crashed \(stack overflow at {install+0}\)"
  "install_uses_up_stack_then_calls_service||Install: the module's code used up the stack, which ran out in the host's code \(stack overflow at 0x[0-9A-F]{8}\)"
  "install_writes_through_esi||Install: module code crashed \(access violation at {install+0}, writing 0x00000204\)"
  "install_calls_host_code||Install: the module's code called or jumped into the host's code, which is no service \(access violation at 0x[0-9A-F]{8}, reading 0x00000000\)"
  "install_runs_foreign_code||Install: crashed, and whether the module's code or the host's made it cannot be told \(access violation at 0x[0-9A-F]{4}0002, reading 0x00000000\)"
  "install_forges_progress|1|Install: the job did not finish within its time limit of [0-9]+ seconds; the worker was stopped"
  "install_says_exit||Install: the worker answered with a malformed reply \(\"exit 0\"\)"
  "install_says_exit_and_returns||Install: the worker answered with a malformed reply \(\"exit 0\"\)"
  "install_overwrites_names|1|module code did not return within 1 second; the worker was stopped"
  "install_wipes_board|1|module code did not return within 1 second; the worker was stopped"
  "install_floods_replies||Install: the worker answered with a malformed reply \(\"reply flood\"\)"
  "entry_crash||entry point: module code crashed \(access violation at {entry+2}, reading 0x00000000\)"
  "entry_loop|1|entry point: module code did not return within 1 second; the worker was stopped"
)

# word FILE OFFSET: the little-endian 32-bit word at OFFSET in FILE, in decimal.
word() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

# addresses NAME LINE RECORDS: LINE with the placeholders of misbehaving.NAME.gau filled in,
# from the file and RECORDS, what inspect printed of it.
addresses() {
  local file="$modules/misbehaving.$1.gau" line=$2 records=$3
  [[ $line == *"{"* ]] || { printf '%s' "$line"; return; }
  local header base entry install import
  header=$(word "$file" 60)
  base=$(word "$file" $((header + 52)))
  entry=$((base + $(word "$file" $((header + 40)))))
  install=$(sed -n 's/^GaugeHeader\.routines\.install: //p' "$records")
  import=$(sed -n 's/^exports: ImportTable @1 \(0x[0-9A-F]*\),.*/\1/p' "$records")
  while [[ $line =~ \{(install|entry)\+([0-9]+)\} ]]; do
    local start=$entry
    [ "${BASH_REMATCH[1]}" = install ] && start=$((${install:-0}))
    line=${line//"${BASH_REMATCH[0]}"/$(printf '0x%08X' $((start + BASH_REMATCH[2])))}
  done
  printf '%s' "${line//\{ImportTable\}/$import}"
}

# run NAME VERB LIMIT: the verb on misbehaving.NAME.gau, its stdout, stderr and exit status kept
# in the results folder. window runs a panel of that one gauge (written beside the scratch
# folder), with no display to open.
run() {
  local name=$1 verb=$2 limit=$3
  local input="$modules/misbehaving.$name.gau" extra=() out="$results/$name.$verb"
  [ "$verb" = render ] && extra=(--out "$scratch/$name.$verb.png")
  if [ "$verb" = window ]; then
    input="$scratch.$name.panel.txt"
    printf '%s fixture 0 0\n' "$modules/misbehaving.$name.gau" >"$input"
  fi
  if [ -n "$limit" ]; then
    DISPLAY= GAUGEHOST_CALL_LIMIT=$limit "$gaugehost" "$verb" "$input" "${extra[@]}" >"$out.out" 2>"$out.err"
  else
    DISPLAY= "$gaugehost" "$verb" "$input" "${extra[@]}" >"$out.out" 2>"$out.err"
  fi
  echo $? >"$out.status"
}

# check NAME VERB LINE: the verb ended with exit status 1 and its stderr is exactly the one line
# "misbehaving.NAME.gau: LINE" (placeholders filled in); inspect printed the records first.
# Returns 1 when it did not.
check() {
  local name=$1 verb=$2 line=$3 out="$results/$1.$2" fail=0
  if [ "$verb" = inspect ] && ! grep -qx 'GaugeHeader.name: "fixture"' "$out.out"; then
    echo "inspect $name: the records were not printed" >&2
    fail=1
  fi
  if [ "$(cat "$out.status")" != 1 ] || [ "$(wc -l <"$out.err")" != 1 ] || ! grep -Eqx -- "$line" "$out.err"; then
    echo "$verb $name: exit status $(cat "$out.status"), stderr:" >&2
    cat "$out.err" >&2
    echo "expected exit status 1 and exactly one line: $line" >&2
    fail=1
  fi
  return $fail
}

# case NAME LIMIT LINE VERB...: the verbs at once (a looping case costs the call limit once, not
# once a verb), then each checked; inspect's records fill in the placeholders.
case_of() {
  local name=$1 limit=$2 line=$3 pids=() fail=0
  shift 3
  for verb in "$@"; do
    run "$name" "$verb" "$limit" &
    pids+=($!)
  done
  wait "${pids[@]}"
  local records=$results/$name.inspect.out
  [[ $line != *"{"* || -f $records ]] || "$gaugehost" inspect "$modules/misbehaving.$name.gau" >"$records" 2>/dev/null
  line="misbehaving\.$name\.gau: $(addresses "$name" "$line" "$records")"
  for verb in "$@"; do check "$name" "$verb" "$line" || fail=1; done
  return $fail
}

# Runs each case in the background, a few at a time; fail=1 for each that fails.
fail=0
running=0
start_case() {
  while ((running >= 10)); do
    wait -n || fail=1
    running=$((running - 1))
  done
  case_of "$@" &
  running=$((running + 1))
}

# start_table LIMITED: each case of the table with a call limit of its own (LIMITED=1) or
# without (0), through trace, render and inspect, and those that go after the worker's board or
# channel through window too.
start_table() {
  local entry name limit line
  for entry in "${cases[@]}"; do
    IFS='|' read -r name limit line <<<"$entry"
    [ "$([ -n "$limit" ] && echo 1 || echo 0)" = "$1" ] || continue
    start_case "$name" "$limit" "$line" trace render inspect
    case $name in
      install_says_exit | install_wipes_board | install_floods_replies) start_case "$name" "$limit" "$line" window ;;
    esac
  done
}
# The cases that meet a call limit first, all at once: each lasts its limit on the clock whatever
# else runs, so side by side they spend it about once, where one after another the looping ones
# would keep the machine's cores busy for each of them in turn.
start_table 1
start_table 0
# An entry point that crashes when the module is unloaded: after a verb that went well, that
# crash is the one line; after one that failed, the verb's own line stays the only one (here
# render's and inspect's Install step's: the fixture names a bitmap it does not have).
start_case entry_crash_on_unload "" "entry point: module code crashed \(access violation at 0x100010[0-9A-F]{2}, reading 0x00000000\)" trace
start_case entry_crash_on_unload "" "StaticImageElement\[0\]: the module has no bitmap 1" render inspect
# A value callback that calls the services back, which call it again: refused past the bound on
# nested module calls (inspect stops at the fixture's missing bitmap before Initialize).
start_case callback_reenters "" "value callback of NeedleElement\[1\]: module code called back into the host's services until module calls nested 65 deep, past the host's bound of 64" trace render
# One that takes the stack but 64 bytes and calls the services there: the stack overflows in the
# host's code while module calls nest, and that is the module's.
start_case callback_uses_up_stack_then_calls_service "" "value callback of NeedleElement\[1\]: the module's code used up the stack, which ran out in the host's code \(stack overflow at 0x[0-9A-F]{8}\)" trace render
while ((running > 0)); do
  wait -n || fail=1
  running=$((running - 1))
done

# No debugger: Wine's would have printed on stderr (each checked to hold one line), and none is
# left running in this prefix.
prefix=${GAUGEHOST_WINEPREFIX:-$(sed -n 's/^build_prefix="\(.*\)"$/\1/p' "$gaugehost")}
for pid in $(pgrep -x winedbg.exe 2>/dev/null; pgrep -x winedbg 2>/dev/null); do
  if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -q "^WINEPREFIX=$prefix"; then
    echo "a debugger runs: process $pid" >&2
    fail=1
  fi
done

leftovers=$(ls -A "$scratch")
if [ -n "$leftovers" ]; then
  echo "files left behind: $leftovers" >&2
  fail=1
fi
rm -f "$scratch".*.panel.txt
rm -rf "$results"
exit $fail
