#!/usr/bin/env bash
# expect_run.sh STATUS STDERR_REGEX -- COMMAND...
# Runs COMMAND and passes when it exits with STATUS and its whole stderr matches STDERR_REGEX
# (an extended regular expression; "" means stderr must be empty).
set -uo pipefail
want_status=$1
want_stderr=$2
shift 3
err=$(mktemp)
trap 'rm -f "$err"' EXIT
"$@" >/dev/null 2>"$err"
status=$?
got=$(cat "$err")
fail=0
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status" >&2
  fail=1
fi
if [ -z "$want_stderr" ]; then
  [ -z "$got" ] || { echo "unexpected stderr" >&2; fail=1; }
elif ! printf '%s' "$got" | tr '\n' '\001' | grep -Eqx -- "$(printf '%s' "$want_stderr")"; then
  echo "stderr does not match: $want_stderr" >&2
  fail=1
fi
[ "$fail" = 0 ] || { echo "stderr was:" >&2; printf '%s\n' "$got" >&2; }
exit $fail
