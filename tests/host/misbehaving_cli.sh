#!/usr/bin/env bash
# misbehaving_cli.sh GAUGEHOST MODULE_DIR SCRATCH SET
# trace, render and inspect of the misbehaving fixtures of one module set: each ends with exactly
# its one line on stderr, exit status 1, no picture (nor any part of one) and no debugger; a
# looping routine is stopped by the call limit (set short here, 3 seconds), whatever it wrote on
# the worker's board or channel. inspect prints every record before the line: it reads them from
# the file and runs no module code itself. The window, which has no overall time limit, stops
# the looping routines that lie to the supervisor all the same.
set -uo pipefail
gaugehost=$1
modules=$2
scratch=$3/misbehaving_cli.$4
rm -rf "$scratch" && mkdir -p "$scratch"
export GAUGEHOST_CALL_LIMIT=3

# fixture | the line that follows "misbehaving.FIXTURE.gau: " (an extended regular expression).
# {install+N} stands for the address N bytes into the fixture's Install, {entry+N} for the same
# in its entry point, {ImportTable} for that export's address: each set lays its code out its
# own way.
cases=(
  "install_crash|Install: module code crashed \(access violation at {install+2}, reading 0x00000000\)"
  "install_loop|Install: module code did not return within 3 seconds; the worker was stopped"
  "install_sets_df|Install left the direction flag set"
  "install_pops_esp|Install: module code crashed \(the worker died without a report, exit status 0x[0-9A-F]{8}\)"
  "install_int1|Install: module code crashed \(single step at {install+1}\)"
  "install_calls_null|Install: the module's code jumped to 0x00000000, where no code lies"
  "install_jumps_into_data|Install: the module's code jumped to {ImportTable}, in its own data"
  "install_returns_to_null|Install: the module's code returned to 0x00000000, where no code lies"
  "install_writes_own_code|Install: the module's code wrote to its own read-only code at {install+0}"
  "install_jumps_nowhere|Install: the module's code jumped to 0x7FFF0000, where no code lies"
  "install_damages_frstor|Install: module code crashed \(floating-point exception at 0x00000000\)"
  "install_runs_foreign_code|Install: crashed, and whether the module's code or the host's made it cannot be told \(access violation at 0x[0-9A-F]{4}0002, reading 0x00000000\)"
  "install_forges_progress|Install: module code did not return within 3 seconds; the worker was stopped"
  "install_says_exit|Install: module code did not return within 3 seconds; the worker was stopped"
  "install_overwrites_names|module code did not return within 3 seconds; the worker was stopped"
  "install_wipes_board|module code did not return within 3 seconds; the worker was stopped"
  "entry_crash|entry point: module code crashed \(access violation at {entry+2}, reading 0x00000000\)"
  "entry_loop|entry point: module code did not return within 3 seconds; the worker was stopped"
)

# word FILE OFFSET: the little-endian 32-bit word at OFFSET in FILE, in decimal.
word() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

# addresses NAME LINE: LINE with the placeholders of misbehaving.NAME.gau filled in.
addresses() {
  local file="$modules/misbehaving.$1.gau" line=$2
  local header base entry install=0 import=""
  header=$(word "$file" 60)
  base=$(word "$file" $((header + 52)))
  entry=$((base + $(word "$file" $((header + 40)))))
  if [[ $line == *"{install+"* || $line == *"{ImportTable}"* ]]; then
    install=$("$gaugehost" inspect "$file" 2>/dev/null | sed -n 's/^GaugeHeader\.routines\.install: //p')
    import=$("$gaugehost" inspect "$file" 2>/dev/null | sed -n 's/^exports: ImportTable @1 \(0x[0-9A-F]*\),.*/\1/p')
  fi
  while [[ $line =~ \{(install|entry)\+([0-9]+)\} ]]; do
    local start=$entry
    [ "${BASH_REMATCH[1]}" = install ] && start=$((install))
    line=${line//"${BASH_REMATCH[0]}"/$(printf '0x%08X' $((start + BASH_REMATCH[2])))}
  done
  printf '%s' "${line//\{ImportTable\}/$import}"
}

fail=0
# check NAME VERB LINE: the verb on misbehaving.NAME.gau ends with exit status 1 and exactly the
# line "misbehaving.NAME.gau: LINE" (placeholders filled in) on stderr; inspect prints the
# records first. window runs a panel of that one gauge (written beside the scratch folder), with
# no display to open. Returns 1 when it does not.
check() {
  local name=$1 verb=$2 line=$3 fail=0
  local input="$modules/misbehaving.$name.gau" extra=() err="$scratch.$1.$2.err"
  [ "$verb" = render ] && extra=(--out "$scratch/$name.$verb.png")
  if [ "$verb" = window ]; then
    input="$scratch.$name.panel.txt"
    printf '%s fixture 0 0\n' "$modules/misbehaving.$name.gau" >"$input"
  fi
  local printed status got
  printed=$(DISPLAY= "$gaugehost" "$verb" "$input" "${extra[@]}" 2>"$err")
  status=$?
  got=$(cat "$err")
  rm -f "$err"
  if [ "$verb" = inspect ] && ! grep -qx 'GaugeHeader.name: "fixture"' <<<"$printed"; then
    echo "inspect $name: the records were not printed" >&2
    fail=1
  fi
  if [ "$status" != 1 ] || ! printf '%s' "$got" | grep -Eqx -- "$line"; then
    echo "$verb $name: exit status $status, stderr:" >&2
    printf '%s\n' "$got" >&2
    echo "expected exit status 1 and: $line" >&2
    fail=1
  fi
  return $fail
}

# check_verbs NAME LINE VERB...: check for each verb, the verbs at once (a looping case costs
# the call limit once, not once a verb).
check_verbs() {
  local name=$1 line="misbehaving\.$1\.gau: $(addresses "$1" "$2")" pids=() pid
  shift 2
  for verb in "$@"; do
    check "$name" "$verb" "$line" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || fail=1; done
}

for entry in "${cases[@]}"; do check_verbs "${entry%%|*}" "${entry#*|}" trace render inspect; done
# An entry point that crashes when the module is unloaded: after a verb that went well, that
# crash is the one line; after one that failed, the verb's own line stays the only one (here
# render's: the fixture names a bitmap it does not have).
check_verbs entry_crash_on_unload "entry point: module code crashed \(access violation at 0x100010[0-9A-F]{2}, reading 0x00000000\)" trace
check_verbs entry_crash_on_unload "StaticImageElement\[0\]: the module has no bitmap 1" render
for entry in "${cases[@]}"; do
  case ${entry%%|*} in
    install_forges_progress | install_says_exit | install_wipes_board) check_verbs "${entry%%|*}" "${entry#*|}" window ;;
  esac
done

leftovers=$(ls -A "$scratch")
if [ -n "$leftovers" ]; then
  echo "files left behind: $leftovers" >&2
  fail=1
fi
rm -f "$scratch".*.panel.txt
exit $fail
