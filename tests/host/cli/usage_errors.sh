#!/usr/bin/env bash
# usage_errors.sh GAUGEHOST MODULE.gau PANEL.txt PROFILE WORKDIR
# Each kind of bad usage the verbs' command line knows, on every verb: exit status 2, nothing on
# stdout, and on stderr exactly two lines, "gaugehost VERB: MESSAGE" and the verb's usage line
# as its --help gives it. A supervised verb refuses bad usage before any worker starts, in the
# same two lines as the worker would print.
set -euo pipefail
gaugehost=$1 module=$2 panel=$3 profile=$4 dir=$5/usage-errors
rm -rf "$dir" && mkdir -p "$dir"
out=$dir/x.png

# VERB|MESSAGE|ARGUMENTS... (tab-free; an argument holds no space)
cases=(
  "inspect|no module given|"
  "inspect|one module at a time|$module $module"
  "inspect|unknown option \"--x\"|--x"
  "trace|--set needs a value|$module --set"
  "trace|--set expects TOKEN=VALUE, got \"135\"|$module --set 135"
  "trace|--updates expects a count, got \"x\"|$module --updates x"
  "trace|unknown option \"--out\"|$module --out $out"
  "render|--out FILE.png is needed|$module"
  "render|--click expects X,Y, got \"1\"|$module --click 1 --out $out"
  "sweep|--token T is needed|$module --from 0 --to 1 --steps 2 --out $out"
  "sweep|--token expects a token number, got \"x\"|$module --token x"
  "sweep|--from expects a finite number, got \"nan\"|$module --token 135 --from nan"
  "sweep|--from A and --to B are needed|$module --token 135 --from 0 --steps 2 --out $out"
  "sweep|--steps expects a count from 1 to 100, got \"101\"|$module --steps 101"
  "sweep|--steps N is needed|$module --token 135 --from 0 --to 1 --out $out"
  "panel|no panel file given|"
  "panel|one panel file at a time|$panel $panel --out $out"
  "panel|--zoom expects a whole number from 1 to 4, got \"5\"|$panel --out $out --zoom 5"
  "record|--profile FILE is needed|$panel --fps 10 --out $out"
  "record|--fps N is needed|$panel --profile $profile --out $out"
  "record|--fps expects a whole number from 1 to 100, got \"0\"|$panel --profile $profile --fps 0"
  "record|--max-seconds needs a value|$panel --profile $profile --fps 10 --out $out --max-seconds"
  "window|--profile needs a value|$panel --profile"
  "window|unknown option \"--out\"|$panel --out $out"
  "window|--window expects a window number from 00 to 99, got \"100\"|$panel --window 100"
  "check|check reads a host's panel file, a name ending in .cfg, not \"$panel\"|$panel"
  "check|unknown option \"--window\"|$panel --window 01"
)

# Every case at once (each is a Wine start, and no worker), then the verdicts in order.
for i in "${!cases[@]}"; do
  IFS='|' read -r verb message arguments <<<"${cases[$i]}"
  # shellcheck disable=SC2086  # the arguments split at their spaces
  { status=0; "$gaugehost" "$verb" $arguments >"$dir/$i.out" 2>"$dir/$i.err" || status=$?; echo $status >"$dir/$i.status"; } &
  "$gaugehost" "$verb" --help 2>/dev/null | head -1 >"$dir/$i.usage" &
done
wait

fail=0
for i in "${!cases[@]}"; do
  IFS='|' read -r verb message arguments <<<"${cases[$i]}"
  expected=$(printf 'gaugehost %s: %s\n%s' "$verb" "$message" "$(cat "$dir/$i.usage")")
  if [ "$(cat "$dir/$i.status")" != 2 ] || [ -s "$dir/$i.out" ] || [ "$(cat "$dir/$i.err")" != "$expected" ] ||
     [ "$(wc -l <"$dir/$i.err")" != 2 ]; then
    echo "FAILED: gaugehost $verb $arguments" >&2
    echo "  expected exit 2, no stdout, and on stderr:" >&2
    printf '%s\n' "$expected" | sed 's/^/    /' >&2
    echo "  got exit $(cat "$dir/$i.status"), $(wc -c <"$dir/$i.out") bytes of stdout, and on stderr:" >&2
    sed 's/^/    /' "$dir/$i.err" >&2
    fail=1
  fi
done
[ ! -e "$out" ] || { echo "FAILED: a picture was written" >&2; fail=1; }
[ "$fail" = 0 ] && echo "${#cases[@]} usage errors as expected"
exit $fail
