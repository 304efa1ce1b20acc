#!/usr/bin/env bash
# damaged_cli.sh GAUGEHOST GOOD.gau WORKDIR
# Every verb that loads a module refuses a copy whose import directory points outside the image,
# with one line and exit status 1, before the loader sees it; inspect prints nothing else.
set -euo pipefail
gaugehost=$1
good=$2
dir=$3/damaged
mkdir -p "$dir"
cp "$good" "$dir/damaged.gau"
# OptionalHeader.DataDirectory[1] (imports) at e_lfanew + 24 + 104: VirtualAddress 0x15000, Size 0x28.
nt=$(od -An -tu4 -j60 -N4 "$good" | tr -d ' ')
printf '\x00\x50\x01\x00\x28\x00\x00\x00' |
  dd of="$dir/damaged.gau" bs=1 seek=$((nt + 24 + 104)) conv=notrunc status=none
cd "$dir"
want="damaged.gau: ImportDirectory.VirtualAddress: 0x15000 outside the image"
for verb in inspect trace "render --out damaged.png"; do
  status=0
  # shellcheck disable=SC2086
  out=$("$gaugehost" $verb damaged.gau 2>err.txt) || status=$?
  err=$(cat err.txt)
  if [ "$status" != 1 ] || [ "$err" != "$want" ] || [ -n "$out" ] || [ -e damaged.png ]; then
    echo "$verb: status $status, stdout ${#out} bytes, stderr: $err" >&2
    echo "expected status 1, no stdout and no picture, stderr: $want" >&2
    exit 1
  fi
done
