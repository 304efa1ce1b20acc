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

source "$(dirname "${BASH_SOURCE[0]}")/../../support/module_file.sh"
nt=$(word "$good" 60)
directory=$((nt + 24 + 96))  # OptionalHeader.DataDirectory

# DataDirectory[1] (imports): VirtualAddress well past the image (its size rounded up to 64 KiB,
# plus 0x5000), Size 0x28.
size=$(word "$good" $((nt + 24 + 56)))  # OptionalHeader.SizeOfImage
outside=$((((size + 0xFFFF) & ~0xFFFF) + 0x5000))
cp "$good" "$dir/damaged.gau"
put "$dir/damaged.gau" $((directory + 8)) "$outside" 4
put "$dir/damaged.gau" $((directory + 12)) $((0x28)) 4

# DataDirectory[5] (base relocations): the first block's entry[1] := its entry[0].
cp "$good" "$dir/twice.gau"
block=$(file_offset "$good" "$(word "$good" $((directory + 40)))")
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
check damaged.gau "damaged.gau: ImportDirectory.VirtualAddress: $(printf '0x%X' "$outside") outside the image"
check twice.gau "twice.gau: BaseRelocation[0].entry[1]: the word at $twice is relocated twice, by BaseRelocation[0].entry[0] too"
