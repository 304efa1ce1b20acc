#!/usr/bin/env bash
# gaugehost: the stand-in host, run under Wine. Module and output paths may be relative.
# The Wine prefix defaults to the build folder's; GAUGEHOST_WINEPREFIX chooses another.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
prefix=${GAUGEHOST_WINEPREFIX:-$here/../build/wineprefix}

# Wine sees the Linux tree as drive Z:, so absolute Linux paths work; make relative ones absolute.
args=()
for a in "$@"; do
  if [[ "$a" != -* && "$a" != *=* && -e "$a" ]] || [[ "$a" == *.png || "$a" == *.gau || "$a" == *.txt ]]; then
    args+=("$(realpath -m -- "$a")")
  else
    args+=("$a")
  fi
done
exec "$here/../cmake/wine-run.sh" "$prefix" "$here/gaugehost.exe" "${args[@]}"
