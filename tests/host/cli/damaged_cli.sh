#!/usr/bin/env bash
# damaged_cli.sh GAUGEHOST GOOD.gau WORKDIR
# Every verb that loads a module refuses a damaged copy with one line and exit status 1, before
# the loader sees it; inspect prints nothing else. The copies: the import directory pointing
# outside the image, and the first relocation block's entry[1] made a copy of its entry[0], so
# that one word is relocated twice.
set -euo pipefail
gaugehost=$1
good=$2
dir=$3/damaged
mkdir -p "$dir"

word() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
half() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }
nt=$(word "$good" 60)
directory=$((nt + 24 + 96))  # OptionalHeader.DataDirectory

# The file offset of an RVA, through the section that holds it.
fileOffset() {
  local rva=$1 sections table i start raw at
  sections=$(half "$good" $((nt + 6)))
  table=$((nt + 24 + $(half "$good" $((nt + 20)))))
  for ((i = 0; i < sections; i++)); do
    start=$(word "$good" $((table + 40 * i + 12))) raw=$(word "$good" $((table + 40 * i + 16)))
    at=$(word "$good" $((table + 40 * i + 20)))
    if [ "$rva" -ge "$start" ] && [ "$rva" -lt $((start + raw)) ]; then
      echo $((at + rva - start))
      return
    fi
  done
  echo "damaged_cli.sh: RVA $rva lies in no section of $good" >&2
  exit 1
}

# Writes the little-endian 16- or 32-bit value $3 at offset $2 of file $1.
put() {
  local bytes
  if [ "$4" = 2 ]; then bytes=$(printf '\\x%02x\\x%02x' $(($3 & 255)) $(($3 >> 8 & 255)))
  else bytes=$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $(($3 >> 8 & 255)) $(($3 >> 16 & 255)) $(($3 >> 24 & 255)))
  fi
  # shellcheck disable=SC2059
  printf "$bytes" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# DataDirectory[1] (imports): VirtualAddress 0x15000, Size 0x28.
cp "$good" "$dir/damaged.gau"
put "$dir/damaged.gau" $((directory + 8)) $((0x15000)) 4
put "$dir/damaged.gau" $((directory + 12)) $((0x28)) 4

# DataDirectory[5] (base relocations): the first block's entry[1] := its entry[0].
cp "$good" "$dir/twice.gau"
block=$(fileOffset "$(word "$good" $((directory + 40)))")
first=$(half "$good" $((block + 8)))
put "$dir/twice.gau" $((block + 10)) "$first" 2
twice=$(printf '0x%X' $(($(word "$good" "$block") + (first & 0xFFF))))

cd "$dir"
check() {
  local file=$1 want=$2 verb status out err
  for verb in inspect trace "render --out damaged.png"; do
    status=0
    # shellcheck disable=SC2086
    out=$("$gaugehost" $verb "$file" 2>err.txt) || status=$?
    err=$(cat err.txt)
    if [ "$status" != 1 ] || [ "$err" != "$want" ] || [ -n "$out" ] || [ -e damaged.png ]; then
      echo "$file: $verb: status $status, stdout ${#out} bytes, stderr: $err" >&2
      echo "expected status 1, no stdout and no picture, stderr: $want" >&2
      exit 1
    fi
  done
}
check damaged.gau "damaged.gau: ImportDirectory.VirtualAddress: 0x15000 outside the image"
check twice.gau "twice.gau: BaseRelocation[0].entry[1]: the word at $twice is relocated twice, by BaseRelocation[0].entry[0] too"
