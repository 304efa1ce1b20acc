#!/usr/bin/env bash
# misbehaving_cli.sh GAUGEHOST MODULE_DIR SCRATCH
# trace, render and inspect of the misbehaving fixtures: each ends with exactly its one line on
# stderr, exit status 1, no picture (nor any part of one) and no debugger; a looping routine is
# stopped by the call limit (set short here, 3 seconds). inspect prints every record before the
# line: it reads them from the file and runs no module code itself.
set -uo pipefail
gaugehost=$1
modules=$2
scratch=$3/misbehaving_cli
rm -rf "$scratch" && mkdir -p "$scratch"
export GAUGEHOST_CALL_LIMIT=3

# fixture | the line that follows "misbehaving.FIXTURE.gau: " (an extended regular expression)
cases=(
  "install_crash|Install: module code crashed \(access violation at 0x1000103A, reading 0x00000000\)"
  "install_loop|Install: module code did not return within 3 seconds; the worker was stopped"
  "install_sets_df|Install left the direction flag set"
  "install_pops_esp|Install: module code crashed \(the worker died without a report, exit status 0x[0-9A-F]{8}\)"
  "install_int1|Install: module code crashed \(single step at 0x10001039\)"
  "install_calls_null|Install: module code crashed \(access violation at 0x00000000, executing 0x00000000\)"
  "entry_crash|entry point: module code crashed \(access violation at 0x1000103A\)"
  "entry_loop|entry point: module code did not return within 3 seconds; the worker was stopped"
)

fail=0
# check NAME VERB LINE: the verb on misbehaving.NAME.gau ends with exit status 1 and exactly the
# line "misbehaving.NAME.gau: LINE" on stderr; inspect prints the records first.
check() {
  local name=$1 verb=$2 line="misbehaving\.$1\.gau: $3"
  local extra=()
  [ "$verb" = render ] && extra=(--out "$scratch/$name.$verb.png")
  local printed status got
  printed=$("$gaugehost" "$verb" "$modules/misbehaving.$name.gau" "${extra[@]}" 2>"$scratch.err")
  status=$?
  got=$(cat "$scratch.err")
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
}

for entry in "${cases[@]}"; do
  for verb in trace render inspect; do check "${entry%%|*}" "$verb" "${entry#*|}"; done
done
# An entry point that crashes when the module is unloaded: after a verb that went well, that
# crash is the one line; after one that failed, the verb's own line stays the only one (here
# render's: the fixture names a bitmap it does not have).
check entry_crash_on_unload trace "entry point: module code crashed \(access violation at 0x100010[0-9A-F]{2}\)"
check entry_crash_on_unload render "StaticImageElement\[0\]: the module has no bitmap 1"

leftovers=$(ls -A "$scratch")
if [ -n "$leftovers" ]; then
  echo "files left behind: $leftovers" >&2
  fail=1
fi
rm -f "$scratch.err"
exit $fail
