#!/usr/bin/env bash
# damaged_calls_cli.sh GAUGEHOST GOOD.gau WORKDIR
# Damaged copies of a module that pass the file checks and misbehave once their code runs: each
# ends with exactly its one line on stderr, naming the module's side, and exit status 1. The
# copies (of the MinGW set's k.throttle.gau, whose code the damage is chosen for):
#   install+44  the header's Install pointer moved 44 bytes into the routine's body, which then
#               calls through a host pointer it finds in a register and lands in the host's own
#               code, no service
set -uo pipefail
gaugehost=$1
good=$2
dir=$3/damaged_calls
rm -rf "$dir" && mkdir -p "$dir"

# move_install COPY BYTES: COPY is GOOD with the header's Install pointer moved on by BYTES (the
# one aligned word of the file that holds Install's address).
move_install() {
  local install at count value
  install=$(( $("$gaugehost" inspect "$good" 2>/dev/null | sed -n 's/^GaugeHeader\.routines\.install: //p') ))
  at=$(od -An -tu4 -v "$good" | tr -s ' ' '\n' | sed '/^$/d' | grep -nx "$install" | cut -d: -f1)
  count=$(wc -w <<<"$at")
  [ "$count" = 1 ] || { echo "$good: the Install pointer is not one word of the file" >&2; return 1; }
  cp "$good" "$1"
  value=$((install + $2))
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((value & 255)) $((value >> 8 & 255)) $((value >> 16 & 255)) $((value >> 24 & 255)))" |
    dd of="$1" bs=1 seek=$(((at - 1) * 4)) conv=notrunc status=none
}

# copy | verb | the line after "COPY.gau: " (an extended regular expression)
cases=(
  "install+44|inspect|Install: the module's code called or jumped into the host's code, which is no service \(access violation at 0x[0-9A-F]{8}, reading 0x[0-9A-F]{8}\)"
)
fail=0
for entry in "${cases[@]}"; do
  IFS='|' read -r copy verb line <<<"$entry"
  file=$dir/$copy.gau
  move_install "$file" "${copy#install+}" || { fail=1; continue; }
  "$gaugehost" "$verb" "$file" >/dev/null 2>"$dir/err.txt"
  status=$?
  got=$(cat "$dir/err.txt")
  if [ "$status" != 1 ] || [ "$(wc -l <"$dir/err.txt")" != 1 ] || [[ $got != "$copy.gau: "* ]] ||
    ! grep -Eqx -- "$line" <<<"${got#"$copy.gau: "}"; then
    echo "$verb $copy: exit status $status, stderr:" >&2
    cat "$dir/err.txt" >&2
    echo "expected exit status 1 and exactly one line: $line" >&2
    fail=1
  fi
done
exit $fail
