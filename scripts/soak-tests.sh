#!/usr/bin/env bash
# soak-tests.sh N
#
# N consecutive full runs of the suite, at test.sh's ctest -j, in one scratch clone of the
# committed tree, while a second scratch clone runs the suite over and over beside it: the load
# under which a suite that fails one run in ten shows it. Prints each run's result, which tests
# failed, and how many of the N runs passed. Exits 0 only when every run of both clones passed. The clones (and
# their Wine servers) are removed at the end; the logs of failed runs are kept in build/soak/.
set -euo pipefail

if [ $# -ne 1 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: soak-tests.sh N (the number of full runs, at least 1)" >&2
  exit 2
fi
runs=$1
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)
logs="$root/build/soak"
jobs=$(nproc)
# ctest as the test command runs it: two tests more than the cores (test.sh).
test_jobs=$((jobs + 2))
scratch=$(mktemp -d "${TMPDIR:-/tmp}/soak-tests.XXXXXX")
load_pid=

cleanup() {
  if [ -n "$load_pid" ]; then
    touch "$scratch/stop"
    kill -- -"$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
  fi
  for clone in "$scratch"/soak "$scratch"/load; do
    [ -d "$clone/build/wineprefix" ] && WINEPREFIX="$clone/build/wineprefix" wineserver -k 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# suite CLONE LOG: one full run of the suite in CLONE; its output goes to LOG.
suite() {
  ctest --test-dir "$1/build" --output-on-failure -j"$test_jobs" --timeout 600 >"$2" 2>&1
}

# The tests a run's log names as failed, one per line with ctest's reason.
failed_tests() {
  sed -n '/^The following tests FAILED:/,$p' "$1" | sed -n 's/^[[:space:]]*[0-9]* - //p'
}

"$root/scripts/install-deps.sh"
echo "soak: building two clones of $(git -C "$root" log -1 --format='%h %s' "$commit")"
for name in soak load; do
  git clone -q --no-checkout "$root" "$scratch/$name"
  git -C "$scratch/$name" checkout -q --detach "$commit"
  ( cd "$scratch/$name" && ./scripts/configure.sh && cmake --build build -j"$jobs" >"$scratch/$name.build.log" 2>&1 ) ||
    { cat "$scratch/$name.build.log" >&2; echo "soak: the $name clone does not build" >&2; exit 1; }
done

# The second copy: whole runs back to back until the soak runs are over; each run's status and
# failed tests go to load.results.
setsid bash -c '
  i=0
  until [ -e "$0/stop" ]; do
    i=$((i + 1))
    if ctest --test-dir "$0/load/build" --output-on-failure -j"$1" --timeout 600 >"$0/load-$i.log" 2>&1; then
      echo "$i passed" >>"$0/load.results"
    else
      echo "$i failed" >>"$0/load.results"
    fi
  done' "$scratch" "$test_jobs" &
load_pid=$!

passed=0
declare -A failures=()
for i in $(seq 1 "$runs"); do
  start=$SECONDS
  if suite "$scratch/soak" "$scratch/soak-$i.log"; then
    passed=$((passed + 1))
    echo "soak: run $i of $runs passed ($((SECONDS - start)) s)"
  else
    mkdir -p "$logs"
    cp "$scratch/soak-$i.log" "$logs/run-$i.log"
    echo "soak: run $i of $runs FAILED ($((SECONDS - start)) s), log: $logs/run-$i.log"
    while IFS= read -r t; do
      echo "  $t"
      failures[$t]=$((${failures[$t]:-0} + 1))
    done < <(failed_tests "$scratch/soak-$i.log")
  fi
done

touch "$scratch/stop"
wait "$load_pid" || true
load_pid=
load_runs=0 load_passed=0
while read -r i result; do
  load_runs=$((load_runs + 1))
  if [ "$result" = passed ]; then
    load_passed=$((load_passed + 1))
  else
    mkdir -p "$logs"
    cp "$scratch/load-$i.log" "$logs/second-copy-run-$i.log"
    echo "soak: second copy, run $i FAILED, log: $logs/second-copy-run-$i.log"
    while IFS= read -r t; do echo "  $t"; done < <(failed_tests "$scratch/load-$i.log")
  fi
done < <(cat "$scratch/load.results" 2>/dev/null)

for t in "${!failures[@]}"; do
  echo "soak: failed in ${failures[$t]} of $runs runs: $t"
done
echo "soak: the second copy ran the suite $load_runs times alongside; $load_passed passed"
echo "soak: $passed of $runs runs passed"
[ "$passed" = "$runs" ] && [ "$load_passed" = "$load_runs" ]
