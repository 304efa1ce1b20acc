#!/usr/bin/env bash
# truncated_cli.sh GAUGEHOST GOOD.gau WORKDIR
# gaugehost refuses half of a good module with the reason, from the truncated copy's own folder.
set -euo pipefail
gaugehost=$1
good=$2
dir=$3/truncated
mkdir -p "$dir"
size=$(stat -c %s "$good")
head -c $((size / 2)) "$good" >"$dir/half.gau"
cd "$dir"
status=0
err=$("$gaugehost" inspect half.gau 2>&1 >/dev/null) || status=$?
want="half.gau: cannot load: truncated: the file has $((size / 2)) bytes, its sections need $size"
if [ "$status" != 1 ] || [ "$err" != "$want" ]; then
  echo "status $status, stderr: $err" >&2
  echo "expected status 1, stderr: $want" >&2
  exit 1
fi
