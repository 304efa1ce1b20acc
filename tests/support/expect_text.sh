#!/usr/bin/env bash
# expect_text.sh EXPECTED -- COMMAND...
# Runs COMMAND and passes when it exits with 0, writes nothing to stderr, and its stdout is the
# text of the file EXPECTED line for line. In EXPECTED, a name in braces ("{root}") stands for an
# address written as 0x and 8 hex digits: it takes the address where it first appears, must
# show the same address wherever it appears again, and no two names share one address.
set -uo pipefail
expected=$1
shift 2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$@" >"$out" 2>"$err"
status=$?
fail=0
if [ "$status" != 0 ]; then
  echo "exit status $status, expected 0" >&2
  fail=1
fi
if [ -s "$err" ]; then
  echo "unexpected stderr:" >&2
  cat "$err" >&2
  fail=1
fi
awk -v expected="$expected" '
  BEGIN {
    while ((getline line < expected) > 0) want[++wanted] = line
    hex = "^0x[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]"
  }
  { got[++lines] = $0 }
  function same(w, g,    name, value, prefix) {
    while (match(w, /[{][A-Za-z]+[}]/)) {
      prefix = substr(w, 1, RSTART - 1)
      name = substr(w, RSTART, RLENGTH)
      w = substr(w, RSTART + RLENGTH)
      if (substr(g, 1, length(prefix)) != prefix) return 0
      g = substr(g, length(prefix) + 1)
      if (!match(g, hex)) return 0
      value = substr(g, 1, 10)
      g = substr(g, 11)
      if (name in bound) {
        if (bound[name] != value) return 0
      } else {
        if (value in owner) return 0
        bound[name] = value
        owner[value] = name
      }
    }
    return w == g
  }
  END {
    for (i = 1; i <= wanted || i <= lines; ++i) {
      if (i <= wanted && i <= lines && same(want[i], got[i])) continue
      printf "line %d: expected: %s\n", i, (i <= wanted ? want[i] : "(end of output)") > "/dev/stderr"
      printf "line %d:      got: %s\n", i, (i <= lines ? got[i] : "(end of output)") > "/dev/stderr"
      exit 1
    }
  }' "$out" || fail=1
exit $fail
