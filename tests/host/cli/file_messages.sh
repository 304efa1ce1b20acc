#!/usr/bin/env bash
# file_messages.sh MODULE_DIR WORK_DIR -- GAUGEHOST...
# The one line and the exit status of each way a verb's input or output file can fail, through
# the built gaugehost: a table of cases, each a command and its exact stderr. The read-only
# cases need a folder and a file the host cannot write: made immutable (chattr +i, as root) or
# without write permission (as another user) while the case runs. The unreadable panel is a file
# without read permission; root reads any such file, so for root it is a link to a kernel
# setting that can only be written (/proc/sys/vm/drop_caches: the kernel holds root to its
# owner's write-only bits, and opening it for reading does nothing). A case whose need this
# machine cannot meet is skipped, and the script says so and exits 77, which ctest reports as
# skipped.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../support/gaugehost_check.sh"
work=$2

# Undoes make_read_only on both read-only cases, wherever the script stops.
cleanup() {
  chattr -i "$work/read-only" "$work/read-only.png" 2>/dev/null
  chmod u+w "$work/read-only" "$work/read-only.png" 2>/dev/null
}
cleanup  # of an earlier run, so that its folder can be removed
start_check "$@"
mkdir -p a-folder read-only
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
printf '%s\n' "$modules/k.throttle.gau k.throttle 0 0" >panel.txt
printf '%s\n' "0 128=0" "1 128=16384" >profile.txt
cp panel.txt unreadable.txt
chmod 000 unreadable.txt
if (: <unreadable.txt) 2>/dev/null; then
  rm unreadable.txt
  for setting in /proc/sys/vm/drop_caches /proc/sys/vm/compact_memory; do
    if [ -e "$setting" ] && ! (: <"$setting") 2>/dev/null; then
      ln -s "$setting" unreadable.txt
      break
    fi
  done
fi
touch read-only.png
printf '%s\n' "k.throtle.gau k.throttle 0 0" >misspelt-panel.txt
printf '%s\n' "$modules/k.throttle.gau k.throttle 0 0" "set 135=12OO" >typo-panel.txt

# Makes a folder or file one the host cannot write into or over, only for as long as one case
# runs; false when this user can all the same.
make_read_only() {
  chattr +i "$1" 2>/dev/null || chmod a-w "$1"
  if [ -d "$1" ]; then
    ! touch "$1/probe" 2>/dev/null
  else
    ! mv "$1" "$1.moved" 2>/dev/null || { mv "$1.moved" "$1"; false; }
  fi
}

throttle=$modules/k.throttle.gau
# name | needs | exit status | the whole of stderr | the verb's arguments (split at spaces)
cases=(
  "missing panel||1|absent.txt: cannot read: no such file|panel absent.txt --out x.png"
  "panel in a missing folder||1|panel.txt: cannot read: no such folder|panel no-such-folder/panel.txt --out x.png"
  "panel is a folder||1|a-folder: cannot read: is a folder|panel a-folder --out x.png"
  "unreadable panel|unreadable|1|unreadable.txt: cannot read: permission denied|panel unreadable.txt --out x.png"
  "window's panel is a folder||1|a-folder: cannot read: is a folder|window a-folder"
  "missing profile||1|absent.txt: cannot read: no such file|record panel.txt --profile absent.txt --fps 1 --out x.png"
  "profile is a folder||1|a-folder: cannot read: is a folder|record panel.txt --profile a-folder --fps 1 --out x.png"
  "window's profile is a folder||1|a-folder: cannot read: is a folder|window panel.txt --profile a-folder"
  "panel --out is a folder||1|a-folder: cannot write: is a folder|panel panel.txt --out a-folder"
  "render --out is a folder||1|a-folder: cannot write: is a folder|render $throttle --out a-folder"
  "sweep --out is a folder||1|a-folder: cannot write: is a folder|sweep $throttle --token 128 --from 0 --to 1 --steps 2 --out a-folder"
  "missing module||1|k.throtle.gau: cannot load: no such file (looked in $PWD)|trace k.throtle.gau"
  "module in a missing folder||1|k.throttle.gau: cannot load: no such file (looked in $PWD/no-such-folder, a folder that is not there)|inspect no-such-folder/k.throttle.gau"
  "module is a folder||1|a-folder: cannot load: is a folder|render a-folder --out x.png"
  "module is a folder, named with a slash||1|a-folder/: cannot load: is a folder|inspect a-folder/"
  "panel's module missing||1|misspelt-panel.txt:1: k.throtle.gau: cannot load: no such file (looked in $PWD)|panel misspelt-panel.txt --out x.png"
  "panel's value not a number||1|typo-panel.txt:2: the value \"12OO\" of token 135 is not a number (it stops being one at \"OO\")|record typo-panel.txt --profile profile.txt --fps 1 --out x.png"
  "--out in a missing folder||1|no-such-folder/x.png: cannot write: no such folder|panel panel.txt --out no-such-folder/x.png"
  "--out in a read-only folder|folder|1|read-only/x.png: cannot write: permission denied|render $throttle --out read-only/x.png"
  "--out over a read-only file|file|1|read-only.png: cannot write: permission denied|panel panel.txt --out read-only.png"
)

fail=0
passed=0
skipped=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name needs status expected arguments <<<"$entry"
  skip=""
  case $needs in
    folder) make_read_only read-only || skip="this user can write into any folder" ;;
    file) make_read_only read-only.png || skip="this user can replace any file" ;;
    unreadable) [ -e unreadable.txt ] && ! (: <unreadable.txt) 2>/dev/null || skip="this user can read any file" ;;
  esac
  if [ -n "$skip" ]; then
    cleanup
    echo "skipped: $name ($skip)"
    skipped=$((skipped + 1))
    continue
  fi
  read -ra args <<<"$arguments"
  got=$("${gaugehost[@]}" "${args[@]}" 2>&1 >/dev/null)
  got_status=$?
  cleanup
  if [ "$got_status" != "$status" ] || [ "$got" != "$expected" ]; then
    echo "FAILED: $name: gaugehost $arguments" >&2
    echo "  expected exit $status and: $expected" >&2
    echo "  got exit $got_status and: $got" >&2
    fail=1
  else
    passed=$((passed + 1))
  fi
done
[ ! -e x.png ] || { echo "FAILED: a picture was written though every case fails" >&2; fail=1; }
[ -z "$(find . -name '*.part' -o -name '*.partial')" ] || { echo "FAILED: a partial file was left behind" >&2; fail=1; }
echo "of ${#cases[@]} cases: $passed as expected, $skipped skipped"
[ "$fail" = 0 ] && [ "$skipped" != 0 ] && exit 77
exit $fail
