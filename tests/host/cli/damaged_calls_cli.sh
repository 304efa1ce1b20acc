#!/usr/bin/env bash
# damaged_calls_cli.sh GAUGEHOST GOOD.gau WORKDIR
# Damaged copies of a module that pass the file checks and misbehave once their code runs: each
# ends with exactly its one line on stderr, naming the module's side, and exit status 1. Each
# damage is said by its effect, and a locator finds, in the module's own code, the place that
# makes it; a module whose code has no such place fails the check, naming the damage.
#   install-calls-through-host-edx  the header's Install pointer moved onto the store of the
#       third argument of Install's call through EDX, past the loads of the service table into
#       EDX and of that argument into EAX: the call goes through the pointer the host left in
#       EDX, with the host's EAX as its argument, and lands in the host's own code, no service.
# The damage needs code that loads the service table into EDX for a call with a third argument
# built in EAX, as the MinGW set's Install does. The clang set's (the Windows compiler's ABI) has
# no such place: its routines call through EAX or ECX, loaded just before each call, and moving
# a routine's start past one of those loads, at any byte of Install, Initialize, Update,
# Generate, Draw or Kill, leaves a register that on entry holds no pointer to the host's code
# (each ends "jumped to ..., where no code lies", in its own data, or in a crash in its own
# code). On both sets the fixture misbehaving.install_calls_host_code.gau makes the same
# verdict (misbehaving_cli.sh).
set -uo pipefail
gaugehost=$1
good=$2
dir=$3/damaged_calls
rm -rf "$dir" && mkdir -p "$dir"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/module_file.sh"

# le32 VALUE: VALUE's four bytes as code_bytes prints them.
le32() { printf '%02x %02x %02x %02x ' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

# byte_index TEXT PATTERN: how many bytes of TEXT (as code_bytes prints it) come before the
# first PATTERN; fails when there is none.
byte_index() {
  [[ $1 == *"$2"* ]] || return 1
  local before=${1%%"$2"*}
  echo $((${#before} / 3))
}

# install_calls_through_host_edx RECORDS: the offset into Install of the store of the third
# argument (mov %eax,8(%esp)) that follows the load of the service table into EDX
# (mov ImportTable.serviceTable,%edx), with a call through EDX (call *disp32(%edx)) after it.
install_calls_through_host_edx() {
  local records=$1 base install import code load store
  base=$(($(sed -n 's/^image: \(0x[0-9A-F]*\)\.\..*/\1/p' "$records")))
  install=$(($(sed -n 's/^GaugeHeader\.routines\.install: //p' "$records")))
  import=$(($(sed -n 's/^exports: ImportTable @1 \(0x[0-9A-F]*\),.*/\1/p' "$records")))
  code=$(code_bytes "$good" $((install - base)) 128) || return 1
  load=$(byte_index "$code" "8b 15 $(le32 $((import + 4)))") || return 1  # ImportTable.serviceTable
  store=$(byte_index "${code:$((3 * load))}" "89 44 24 08 ") || return 1
  [[ ${code:$((3 * (load + store)))} == *"ff 92 "* ]] || return 1
  echo $((load + store))
}

# move_install COPY BYTES: COPY is GOOD with the header's Install pointer moved on by BYTES (the
# one aligned word of the file that holds Install's address).
move_install() {
  local install at count
  install=$(($(sed -n 's/^GaugeHeader\.routines\.install: //p' "$dir/records.txt")))
  at=$(od -An -tu4 -v "$good" | tr -s ' ' '\n' | sed '/^$/d' | grep -nx "$install" | cut -d: -f1)
  count=$(wc -w <<<"$at")
  [ "$count" = 1 ] || { echo "$good: the Install pointer is not one word of the file" >&2; return 1; }
  cp "$good" "$1"
  put "$1" $(((at - 1) * 4)) $((install + $2)) 4
}

# damage | verb | the line after "COPY.gau: " (an extended regular expression)
cases=(
  "install-calls-through-host-edx|inspect|Install: the module's code called or jumped into the host's code, which is no service \(access violation at 0x[0-9A-F]{8}, reading 0x[0-9A-F]{8}\)"
)
"$gaugehost" inspect "$good" >"$dir/records.txt" 2>/dev/null
fail=0
for entry in "${cases[@]}"; do
  IFS='|' read -r damage verb line <<<"$entry"
  file=$dir/$damage.gau
  if ! offset=$("${damage//-/_}" "$dir/records.txt"); then
    echo "$good: no place in its code makes the damage $damage" >&2
    fail=1
    continue
  fi
  move_install "$file" "$offset" || { fail=1; continue; }
  "$gaugehost" "$verb" "$file" >/dev/null 2>"$dir/err.txt"
  status=$?
  got=$(cat "$dir/err.txt")
  if [ "$status" != 1 ] || [ "$(wc -l <"$dir/err.txt")" != 1 ] || [[ $got != "$damage.gau: "* ]] ||
    ! grep -Eqx -- "$line" <<<"${got#"$damage.gau: "}"; then
    echo "$verb $damage (Install + $offset): exit status $status, stderr:" >&2
    cat "$dir/err.txt" >&2
    echo "expected exit status 1 and exactly one line: $line" >&2
    fail=1
  fi
done
exit $fail
