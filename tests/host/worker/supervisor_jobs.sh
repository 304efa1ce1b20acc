#!/usr/bin/env bash
# supervisor_jobs.sh PROGRAM.exe RUNNER...
# The supervisor's job cases (Jobs/Supervisor.*, supervisor_test.cpp), each in a process of
# its own as ctest would run it, eight side by side: most of them wait out a call limit, which
# costs the same whether one waits or eight do. Each case must run (a filter that matches no
# case passes in GoogleTest) and pass; a failing case's output is shown whole.
set -uo pipefail
program=$1
shift
runner=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --gtest_list_tests prints each suite's name, then its cases indented, each with a comment
# (in lines that end in CR LF, as a Windows program writes them).
cases=$("${runner[@]}" "$program" --gtest_list_tests --gtest_filter='Jobs/*' | tr -d '\r' |
  awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
[ -n "$cases" ] || { echo "supervisor_jobs: no Jobs/ case in $program" >&2; exit 1; }

run_case() {
  local log=$work/${1//\//_}.log
  "${runner[@]}" "$program" --gtest_filter="$1" >"$log" 2>&1
  echo $? >"$log.status"
}
for name in $cases; do
  while [ "$(jobs -rp | wc -l)" -ge 8 ]; do wait -n; done
  run_case "$name" &
done
wait

failed=0
for name in $cases; do
  log=$work/${name//\//_}.log
  if [ "$(cat "$log.status")" = 0 ] && grep -qF '[  PASSED  ] 1 test.' "$log"; then
    echo "$name: passed"
  else
    echo "$name: failed (exit status $(cat "$log.status"))" >&2
    cat "$log" >&2
    failed=1
  fi
done
exit $failed
