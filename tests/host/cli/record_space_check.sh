#!/usr/bin/env bash
# record_space_check.sh MODULE_DIR WORK_DIR -- GAUGEHOST...
# record's free-space check on a folder of 1.5 MB (a tmpfs of the test's own, mounted for the
# test and unmounted after it; a machine that lets this user mount none skips the test, exit
# 77): the shipped panel flying takeoff.txt (0.6 MB) is recorded whole; flying flight.txt
# (2.8 MB) is refused once its estimate says it cannot fit, with the one line that says so and
# nothing left; with --no-space-check it runs on until the disk is full, and ends with the
# write's own line and nothing left.
set -uo pipefail
modules=$1
work=$2
shift 3
gaugehost=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ -d "$work/small" ] && umount "$work/small" 2>/dev/null
rm -rf "$work"
mkdir -p "$work/small"
cd "$work" || exit 1
fail() {
  echo "record space: $*" >&2
  exit 1
}
mount -t tmpfs -o size=1536k gaugehost-test "$work/small" 2>/dev/null || { echo "cannot mount a tmpfs: skipped"; exit 77; }
trap 'umount "$work/small"' EXIT
sed "s|^\.\./dist/|$modules/|" "$here/../../../panels/preview.txt" >panel.txt
leftovers() { ls -A small; }

"${gaugehost[@]}" record panel.txt --profile "$here/../../../panels/takeoff.txt" --fps 5 --out small/takeoff.png \
  >out.log 2>err.txt || fail "takeoff.txt was refused: $(cat err.txt)"
[ "$(leftovers)" = takeoff.png ] || fail "takeoff.txt left: $(leftovers)"
rm small/takeoff.png

status=0
"${gaugehost[@]}" record panel.txt --profile "$here/../../../panels/flight.txt" --fps 5 --out small/flight.png \
  >out.log 2>err.txt || status=$?
[ "$status" = 1 ] || fail "flight.txt: exit status $status, expected 1"
line='^small/flight\.png: cannot write: 1\.[0-9] MB free in its folder, and the rest of the recording \(estimated from its frames so far\) would need about [0-9.]+ MB; --no-space-check records all the same$'
grep -qE "$line" err.txt && [ "$(wc -l <err.txt)" = 1 ] || fail "flight.txt: stderr was: $(cat err.txt)"
[ -z "$(leftovers)" ] || fail "flight.txt left: $(leftovers)"

status=0
"${gaugehost[@]}" record panel.txt --profile "$here/../../../panels/flight.txt" --fps 5 --no-space-check \
  --out small/flight.png >out.log 2>err.txt || status=$?
[ "$status" = 1 ] || fail "flight.txt --no-space-check: exit status $status, expected 1"
[ "$(cat err.txt)" = "small/flight.png: cannot write: disk full" ] ||
  fail "flight.txt --no-space-check: stderr was: $(cat err.txt)"
[ -z "$(leftovers)" ] || fail "flight.txt --no-space-check left: $(leftovers)"
exit 0
